#pragma once
// Stands in for the host's system unit query: the length of one system unit in a given unit type. The
// stand-in's system unit is set through the control object (one inch unless set).

// Unit types.
constexpr int UNITS_INCHES = 0;
constexpr int UNITS_FEET = 1;
constexpr int UNITS_MILES = 2;
constexpr int UNITS_MILLIMETERS = 3;
constexpr int UNITS_CENTIMETERS = 4;
constexpr int UNITS_METERS = 5;
constexpr int UNITS_KILOMETERS = 6;

// The length of one system unit in the given unit type; an unknown type answers 1.
double GetSystemUnitScale(int type);
