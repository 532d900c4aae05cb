#include "tests/support/temp_home.h"
