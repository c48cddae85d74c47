#include "printer_access.h"
