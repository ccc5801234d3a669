// INI files: every read of the reader.
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dl2;
    const std::string path = fuzz::WriteFile(fuzz::ScratchFolder(), "Fuzz.ini", data, size);
    // Only std::exception and its subclasses are caught. Any other thrown type ends the run.
    try {
        TIniFile ini(path);
        // The list includes an empty section name and a one-byte name that is not ASCII, as well
        // as real sections.
        for (const char* section : {"Ship", "Options", "Player0", "Map", "", "\xff"}) {
            // Every key is read as a string, an integer and a bool, so every conversion sees every
            // value.
            for (const std::string& key : ini.ReadSection(section)) {
                ini.ReadString(section, key, "");
                ini.ReadInteger(section, key, 0);
                ini.ReadBool(section, key, false);
            }
            // The existence checks run even for sections that have no keys.
            ini.SectionExists(section);
            ini.ValueExists(section, "Name");
        }
    } catch (const std::exception&) {
    }
    return 0;
}
