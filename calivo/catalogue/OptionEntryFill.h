#pragma once

// Shared by the table builders only.

#include "calivo/catalogue/OptionCatalogue.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

namespace catalogue_detail {

// Writes the count, then the mnemonic, then texts[0..] into slots 0 upward. Slots past the
// given texts are left as they are: a build restores only what it owns.
void FillOptionEntry(OptionEntry& entry, std::int32_t count, std::string_view mnemonic,
                     std::span<const std::string_view> texts);

inline void FillOptionEntry(OptionEntry& entry, std::int32_t count, std::string_view mnemonic,
                            std::initializer_list<std::string_view> texts) {
    FillOptionEntry(entry, count, mnemonic,
                    std::span<const std::string_view>(texts.begin(), texts.size()));
}

}  // namespace catalogue_detail
