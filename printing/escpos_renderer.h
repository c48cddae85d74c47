// The ESC/POS preview renderer.
#pragma once
