// Page printing of a picture through the printer driver.
#pragma once
