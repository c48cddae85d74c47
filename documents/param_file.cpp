#include "param_file.h"
