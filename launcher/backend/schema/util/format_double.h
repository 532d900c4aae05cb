#pragma once
// The text form of a real in stored records and route parameters.
#include <QString>

// Shortest text that reads back to the same real; whole reals keep ".0".
QString formatDouble(double value);
