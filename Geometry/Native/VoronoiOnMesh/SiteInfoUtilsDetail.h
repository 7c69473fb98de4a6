#pragma once
// Implementation detail of the site-info operations, not for their callers.

#include "NativeTools/AssertionHandler.h"

// Like TALVOR_REQUIRE, with the expression text given in full: the checks of these operations report
// the names of the quantities they describe, not those of the variables that hold them here.
#define TALVOR_SITE_INFO_REQUIRE(condition, text)                                                                      \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(condition)) [[unlikely]]                                                                                 \
            ::Talvor::ThrowAssertionFailure(text, "", TALVOR_SOURCE_LOCATION());                                       \
    } while (false)
