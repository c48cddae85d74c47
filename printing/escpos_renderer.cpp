#include "escpos_renderer.h"
