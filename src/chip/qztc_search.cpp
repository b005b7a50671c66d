// Finds the line through a block's colours, and each texel's position on it.
#include <algorithm>
#include <cmath>

#include "chip/qztc_fit.h"

namespace kestrel::qztc {
namespace {

constexpr int AXIS_ROUNDS = 3;
constexpr int SQUARINGS_PER_ROUND = 4;
// Keeps the largest eigenvalue above 1 and its 16th power far from overflow.
constexpr double SCALED_TRACE = 3.5;
constexpr int PASS_BUDGET = 20;
constexpr uint8_t NO_POSITION = 0xFF;

// All that a least-squares fit needs to know of an assignment of texels to positions.
struct Sums {
    int positions;
    int squares;
    Triple moment;  // the count times the sum of position times value
};

struct Solution {
    Triple ends[2];
    double residual;  // the squared error, less a constant of the block
};

bool Inside(double value, double low, double high) { return value >= low && value <= high; }

// One channel's squared error as a function of its two ends, less a constant.
struct ChannelError {
    double startSquares, cross, endSquares, pull;

    double At(double start, double end) const {
        return startSquares * start * start + 2 * cross * start * end + endSquares * end * end -
               2 * pull * (end - start);
    }

    // For a minimum that lies outside the square: the best point is then on one of its sides.
    void MinimizeOnSides(double low, double high, double& start, double& end) const {
        double best = HUGE_VAL;
        auto consider = [&](double s, double e) {
            if (const double error = At(s, e); error < best) best = error, start = s, end = e;
        };
        for (const double side : {low, high}) {
            consider(side, std::clamp((pull - cross * side) / endSquares, low, high));
            consider(std::clamp((-pull - cross * side) / startSquares, low, high), side);
        }
    }
};

// Alternates between assigning texels to the nearest position and fitting the ends to them.
class EndpointSearch {
public:
    EndpointSearch(const CenteredTexels& texels, int intervals, const ColorBox* box)
        : texels(texels), box(box) {
        fit.intervals = intervals;
        fit.positions.fill(NO_POSITION);
    }

    LineFit Run(const Triple& axis) {
        Project(axis);
        const auto [lowest, highest] = std::minmax_element(projections, projections + texels.count);
        lowEnd = *lowest;
        highEnd = *highest;

        for (int budget = PASS_BUDGET;;) {
            const bool changed = AssignPositions();
            if (occupied < 2) {
                fit.intervals = 0;
                break;
            }
            if (budget-- == 0) break;
            if (changed) Adopt(SumPositions());
            const bool moving = changed || MoveOneTexel();
            if ((!moving || budget == 0) && !DropEmptyEnds()) break;
        }
        return fit;
    }

private:
    void Project(const Triple& axis) {
        for (int j = 0; j < texels.count; ++j) projections[j] = Dot(texels.values[j], axis);
    }

    bool AssignPositions() {
        const int k = fit.intervals;
        double thresholds[FOUR_COLOR_INTERVALS];
        for (int i = 0; i < k; ++i) thresholds[i] = lowEnd + (i + 0.5) / k * (highEnd - lowEnd);

        bool changed = false;
        counts.fill(0);
        occupied = 0;
        for (int j = 0; j < texels.count; ++j) {
            uint8_t position = 0;
            while (position < k && projections[j] >= thresholds[position]) ++position;
            changed |= position != fit.positions[j];
            fit.positions[j] = position;
            occupied += counts[position]++ == 0;
        }
        return changed;
    }

    Sums SumPositions() const {
        Sums sums{};
        for (int j = 0; j < texels.count; ++j) {
            const int position = fit.positions[j];
            sums.positions += position;
            sums.squares += position * position;
            sums.moment = sums.moment + position * texels.values[j];
        }
        sums.moment = texels.count * sums.moment;
        return sums;
    }

    Solution Solve(const Sums& sums) const {
        const int n = texels.count;
        const int k = fit.intervals;
        const double spread = n * (n * sums.squares - sums.positions * sums.positions);
        Solution solution{{-sums.positions / spread * sums.moment,
                           (k * n - sums.positions) / spread * sums.moment},
                          -Dot(sums.moment, sums.moment) / spread};
        if (!box) return solution;

        const double linear = double(sums.positions) / k;
        const double squares = double(sums.squares) / (k * k);
        solution.residual = 0;
        for (int c = 0; c < CHANNELS; ++c) {
            const ChannelError error{n - 2 * linear + squares, linear - squares, squares,
                                     sums.moment[c] / (n * k)};
            const double low = box->low[c];
            const double high = box->high[c];
            double& start = solution.ends[0][c];
            double& end = solution.ends[1][c];
            if (!Inside(start, low, high) || !Inside(end, low, high))
                error.MinimizeOnSides(low, high, start, end);
            solution.residual += error.At(start, end);
        }
        return solution;
    }

    void Adopt(const Sums& sums) {
        const Solution solution = Solve(sums);
        fittedSums = sums;
        residual = solution.residual;
        fit.ends[0] = solution.ends[0];
        fit.ends[1] = solution.ends[1];

        const Triple axis = fit.ends[1] - fit.ends[0];
        lowEnd = Dot(fit.ends[0], axis);
        highEnd = Dot(fit.ends[1], axis);
        Project(axis);
    }

    // Gets out of a local minimum that reassigning alone would never leave.
    bool MoveOneTexel() {
        for (int position = 0; position < fit.intervals; ++position)
            if (TryMove(position, +1)) return true;
        for (int position = 1; position <= fit.intervals; ++position)
            if (TryMove(position, -1)) return true;
        return false;
    }

    // Moves the texel of `position` that is nearest to the next one, if that is no worse.
    bool TryMove(int position, int step) {
        if (counts[position] == 0 || (counts[position] == 1 && occupied < 3)) return false;

        int texel = -1;
        for (int j = 0; j < texels.count; ++j) {
            if (fit.positions[j] != position) continue;
            if (texel < 0 || step * projections[j] > step * projections[texel]) texel = j;
        }
        const Sums moved{fittedSums.positions + step, fittedSums.squares + 2 * position * step + 1,
                         fittedSums.moment + texels.count * step * texels.values[texel]};
        if (Solve(moved).residual > residual) return false;

        fit.positions[texel] = uint8_t(position + step);
        occupied -= --counts[position] == 0;
        occupied += counts[position + step]++ == 0;
        Adopt(moved);
        return true;
    }

    // Shortens the line to the positions in use. Three in a row become a three-colour fit.
    bool DropEmptyEnds() {
        const int k = fit.intervals;
        int first = 0;
        int last = k;
        while (counts[first] == 0) ++first;
        while (counts[last] == 0) --last;
        if (first == 0 && last == k) return false;

        const double from = double(first) / k;
        const double to = double(last) / k;
        const Triple start = fit.ends[0];
        const Triple line = fit.ends[1] - start;
        fit.ends[0] = start + from * line;
        fit.ends[1] = start + to * line;
        const double length = highEnd - lowEnd;
        highEnd = lowEnd + to * length;
        lowEnd += from * length;
        if (occupied == 3) fit.intervals = THREE_COLOR_INTERVALS;
        // The sums are those of the longer line, so the next pass must fit again.
        fit.positions.fill(NO_POSITION);
        return true;
    }

    const CenteredTexels& texels;
    const ColorBox* box;
    LineFit fit{};
    Sums fittedSums{};
    double residual = 0;
    double projections[QZTC_BLOCK_TEXELS];
    double lowEnd = 0;  // the projections of the two ends
    double highEnd = 0;
    std::array<int, FOUR_COLOR_INTERVALS + 1> counts{};
    int occupied = 0;  // positions that hold texels
};

// The rows of a symmetric matrix, which are also its columns.
using SymmetricMatrix = std::array<Triple, CHANNELS>;

SymmetricMatrix Square(const SymmetricMatrix& matrix) {
    SymmetricMatrix square;
    for (int row = 0; row < CHANNELS; ++row)
        for (int column = 0; column <= row; ++column)
            square[row][column] = square[column][row] = Dot(matrix[row], matrix[column]);
    return square;
}

}  // namespace

// A high power of the covariance matrix has the principal axis in every column that is not zero.
Triple ComputeColorCovariance(const CenteredTexels& texels) {
    SymmetricMatrix matrix{};
    for (int j = 0; j < texels.count; ++j)
        for (int row = 0; row < CHANNELS; ++row)
            matrix[row] = matrix[row] + texels.values[j][row] * texels.values[j];

    for (int round = 0; round < AXIS_ROUNDS; ++round) {
        const double scale = SCALED_TRACE / (matrix[0][0] + matrix[1][1] + matrix[2][2]);
        for (Triple& row : matrix) row = scale * row;
        for (int i = 0; i < SQUARINGS_PER_ROUND; ++i) matrix = Square(matrix);
    }

    int largest = 0;
    for (int c = 1; c < CHANNELS; ++c)
        if (matrix[c][c] >= matrix[largest][largest]) largest = c;
    return 1 / std::sqrt(matrix[largest][largest]) * matrix[largest];
}

LineFit SearchQztcEndpoints(const CenteredTexels& texels, const Triple& axis, int intervals) {
    return EndpointSearch(texels, intervals, nullptr).Run(axis);
}

LineFit RefineQztcEndpoints(const CenteredTexels& texels, const Triple& axis, int intervals,
                            const ColorBox& box) {
    return EndpointSearch(texels, intervals, &box).Run(axis);
}

}  // namespace kestrel::qztc
