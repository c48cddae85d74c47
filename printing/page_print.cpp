#include "page_print.h"
