#include "qv_theme/quorvin_theme.h"
