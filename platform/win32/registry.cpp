// The registry, which has one key: the display settings.
#include <map>
#include <set>
#include <string>
#include <utility>

#include "common/machine_state.h"

using namespace machine;

namespace {

// Answers registry calls from one table of named strings that SetRegistryValue fills and
// ClearRegistry empties. The key can be opened only while the table holds a value, but a handle
// once open stays valid until RegCloseKey, even if the table is cleared meanwhile.
constexpr char SETTINGS_KEY[] = "Display\\Settings";

// Names that differ only in case count as equal, so setting "Width" and then "WIDTH" leaves one
// entry, under the first spelling.
struct IgnoringCase {
    bool operator()(const std::string& left, const std::string& right) const {
        return lstrcmpiA(left.c_str(), right.c_str()) < 0;
    }
};

struct Registry {
    std::map<std::string, std::string, IgnoringCase> values;
    std::set<HKEY> openKeys;
};

}  // namespace

LSTATUS WINAPI RegOpenKeyExA(HKEY parent, LPCSTR path, DWORD, REGSAM, PHKEY key) {
    MachineLock lock;
    Registry& registry = The<Registry>();
    if (parent != HKEY_CURRENT_CONFIG || lstrcmpiA(path, SETTINGS_KEY) != 0 ||
        registry.values.empty())
        return ERROR_FILE_NOT_FOUND;
    *key = NewHandle<HKEY>();
    registry.openKeys.insert(*key);
    ++Live().handles;
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data,
                                LPDWORD bytes) {
    MachineLock lock;
    if (!The<Registry>().openKeys.contains(key)) return ERROR_INVALID_HANDLE;
    const std::string* value = Find(The<Registry>().values, name);
    if (!value) return ERROR_FILE_NOT_FOUND;
    if (type) *type = REG_SZ;
    if (!bytes) return ERROR_SUCCESS;

    // Stores the real size before any later exit, so a caller learns it even on failure. For a
    // 5-byte value and a 4-byte buffer, *bytes becomes 5, the data is untouched and
    // ERROR_MORE_DATA is returned.
    const DWORD capacity = std::exchange(*bytes, value->size());
    if (!data) return ERROR_SUCCESS;
    if (capacity < value->size()) return ERROR_MORE_DATA;
    memcpy(data, value->data(), value->size());
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegCloseKey(HKEY key) {
    MachineLock lock;
    if (!The<Registry>().openKeys.erase(key)) Stop("RegCloseKey of a key that is not open");
    --Live().handles;
    return ERROR_SUCCESS;
}

void machine::SetRegistryValue(std::string_view name, std::string_view text, bool terminated) {
    MachineLock lock;
    std::string& value = The<Registry>().values[std::string(name)];
    value = text;
    // The zero belongs to the value and counts in its size: "640" is 4 bytes with it and 3
    // without, and a query then copies no terminator.
    if (terminated) value.push_back('\0');
}

void machine::ClearRegistry() {
    MachineLock lock;
    The<Registry>().values.clear();
}

std::map<std::string, std::string> machine::RegistryValues() {
    MachineLock lock;
    const auto& values = The<Registry>().values;
    // Copies into a map with ordinary ordering, so lookups in the result do depend on case.
    return {values.begin(), values.end()};
}
