#include "print_options.h"
