#include "base/settingsnames.h"

bool lookupOption(std::string_view /*section*/, std::string_view /*key*/, int* /*value*/) {
    return false;
}
