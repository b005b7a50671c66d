// Arguments for any GL command, chosen by the command's and the parameter's names: mostly sensible,
// so that the calls get somewhere, and sometimes wild. Pointers are always valid for the call: the
// rules bound every count, size and pixel store value that decides how far a call reads or writes
// (wild values of those are only negative, which the calls refuse), and the arrays are sized for
// the furthest reach that those bounds allow, which random_arguments.cpp works out and checks.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace test {

struct ArgumentRule;

// Null when the parameter's type alone decides.
const ArgumentRule* FindArgumentRule(const std::string& command, const std::string& parameter);

class RandomArguments {
public:
    explicit RandomArguments(unsigned seed);

    int Below(int limit) { return random_() % limit; }
    bool OneIn(int times) { return Below(times) == 0; }

    // Into `to`, and floats as bits: a float or double returned by value passes through the
    // x87, which would quiet a signalling NaN.
    template <class T>
    void Fill(T& to, const ArgumentRule* rule) {
        using Target = std::remove_pointer_t<T>;
        if constexpr (std::is_floating_point_v<T>) {
            if (rule && !OneIn(3))
                to = T(Integer(rule));
            else
                Store(to, Real());
        } else if constexpr (std::is_integral_v<T>) {
            to = T(Integer(rule));
        } else if constexpr (std::is_same_v<Target, void>) {
            to = output_.data();
        } else if constexpr (std::is_same_v<Target, const void>) {
            to = rule ? static_cast<T>(smallWords_.data()) : &floats_[Below(ROOM)];
        } else if constexpr (std::is_const_v<Target>) {
            to = Values<std::remove_const_t<Target>>(rule);
        } else {
            to = reinterpret_cast<T>(output_.data());
        }
    }

    // The first bytes of what the calls write through the pointers they are given.
    const void* Output() const { return output_.data(); }
    // Forgets an answer that holds addresses, which differ from run to run.
    void ForgetOutput(size_t bytes) { std::memset(output_.data(), 0, bytes); }

private:
    // Pointers into the arrays start below ROOM elements; the bytes past that hold the largest
    // reach.
    static constexpr int ROOM = 4096, ARRAY_BYTES = 12 << 20, RULED_VALUES = 16;

    // A real number drawn once, as the bits of a float and of a double.
    struct RealBits {
        uint32_t single;
        uint64_t twice;
    };

    int32_t Integer(const ArgumentRule* rule);
    RealBits Real();
    static void Store(float& to, RealBits real) { std::memcpy(&to, &real.single, sizeof to); }
    static void Store(double& to, RealBits real) { std::memcpy(&to, &real.twice, sizeof to); }

    template <class T>
    const T* Values(const ArgumentRule* rule) {
        if (rule) {
            T* values = reinterpret_cast<T*>(ruled_);
            for (int i = 0; i < RULED_VALUES; i++) Fill(values[i], rule);
            return values;
        }
        if constexpr (std::is_same_v<T, float>) return &floats_[Below(ROOM)];
        if constexpr (std::is_same_v<T, double>) return &doubles_[Below(ROOM)];
        return reinterpret_cast<const T*>(&integers_[Below(ROOM)]);
    }

    std::mt19937 random_;
    std::vector<float> floats_;
    std::vector<double> doubles_, output_;
    std::vector<int32_t> integers_, smallWords_;
    double ruled_[RULED_VALUES];
};

}  // namespace test
