#include "panel_composer.h"
