#include "bitmap_encoder.h"
