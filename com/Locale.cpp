// Built-in locale data and the process's default locale.

#include "com/Locale.h"

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <string>

#include "com/Unknown.h"
#include "com/Variant.h"

namespace {

// Aggregate initialisation is positional: these values follow LocaleData's field order, and many
// neighbouring fields share a type, so reordering the struct would mix values up without a compile
// error.
const LocaleData kEnglishUnitedStates{
    LCID_EN_US,
    u'.',
    u',',
    u"$",
    u"True",
    u"False",
    u"Yes",
    u"No",
    u"On",
    u"Off",
    DateOrder::MonthDayYear,
    u'/',
    true,
    u"AM",
    u"PM",
    {u"January", u"February", u"March", u"April", u"May", u"June", u"July", u"August", u"September",
     u"October", u"November", u"December"},
    {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov",
     u"Dec"},
    {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"},
    {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"},
};

// Comma as the decimal separator, full stop for thousands, day-month-year dates and a 24-hour
// clock.
const LocaleData kSpanishArgentina{
    LCID_ES_AR,
    u',',
    u'.',
    u"$",
    u"Verdadero",
    u"Falso",
    u"S\u00ED",
    u"No",
    u"Activado",
    u"Desactivado",
    DateOrder::DayMonthYear,
    u'/',
    false,
    u"a.m.",
    u"p.m.",
    {u"enero", u"febrero", u"marzo", u"abril", u"mayo", u"junio", u"julio", u"agosto",
     u"septiembre", u"octubre", u"noviembre", u"diciembre"},
    {u"ene", u"feb", u"mar", u"abr", u"may", u"jun", u"jul", u"ago", u"sep", u"oct", u"nov",
     u"dic"},
    {u"domingo", u"lunes", u"martes", u"mi\u00E9rcoles", u"jueves", u"viernes", u"s\u00E1bado"},
    {u"dom", u"lun", u"mar", u"mi\u00E9", u"jue", u"vie", u"s\u00E1b"},
};

// Keeps the primary-language bits; LCID_ES_AR is 0x2C0A, and 0x2C0A & 0x03FF gives 0x0A, so any
// Spanish sublanguage maps to the Argentine data.
constexpr LCID kPrimaryLanguageMask = 0x03FF;
constexpr LCID kLanguageEnglish = 0x09;
constexpr LCID kLanguageSpanish = 0x0A;

// Zero means "not overridden". Atomics let tests set them while other threads read.
std::atomic<LCID> gUserDefaultOverride{0};
std::atomic<int> gCurrentYearOverride{0};

// The first of LC_ALL, LC_NUMERIC and LANG that is set and not empty, as POSIX orders them.
std::string_view ProcessLocaleName() {
    // Read from the environment on every call, not cached.
    for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            return value;
        }
    }
    return {};
}

LCID ProcessDefaultLCID() {
    const LCID overridden = gUserDefaultOverride.load();
    return overridden ? overridden : LcidFromLocaleName(ProcessLocaleName());
}

}  // namespace

const LocaleData& EnglishLocaleData() {
    return kEnglishUnitedStates;
}

const LocaleData* FindLocaleData(LCID lcid) {
    // The sort-order bits above the language identifier do not change these conversions.
    lcid &= 0xFFFF;
    // The process default is en-US or es-AR unless an override is set; an override then goes
    // through the checks below like any other identifier.
    if (lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT || lcid == LOCALE_NEUTRAL) {
        lcid = ProcessDefaultLCID();
    }
    // Needed as its own case: 0x007F does not have English as its primary language, so the switch
    // would return null.
    if (lcid == LOCALE_INVARIANT) {
        return &kEnglishUnitedStates;
    }
    switch (lcid & kPrimaryLanguageMask) {
        case kLanguageEnglish:
            return &kEnglishUnitedStates;
        case kLanguageSpanish:
            return &kSpanishArgentina;
        default:
            return nullptr;
    }
}

// find_first_of returns npos when no separator is present, and substr then keeps the whole name,
// so "es" and "es_AR.UTF-8" both give "es", and "C" gives "C".
LCID LcidFromLocaleName(std::string_view name) {
    // "ll_TT.codeset@modifier": only the language decides which data set applies.
    const std::string_view language = name.substr(0, name.find_first_of("_.@-"));
    if (language == "es") {
        return LCID_ES_AR;
    }
    return LCID_EN_US;
}

void OverrideUserDefaultLCID(LCID lcid) {
    gUserDefaultOverride.store(lcid);
}

// The user, system and thread defaults all resolve alike.
LCID GetUserDefaultLCID() {
    return ProcessDefaultLCID();
}

LCID GetSystemDefaultLCID() {
    return ProcessDefaultLCID();
}

LCID GetThreadLocale() {
    return ProcessDefaultLCID();
}

int CurrentYear() {
    const int overridden = gCurrentYearOverride.load();
    if (overridden) {
        return overridden;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r writes into the caller's struct; tm_year counts from 1900.
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

void OverrideCurrentYear(int year) {
    gCurrentYearOverride.store(year);
}
