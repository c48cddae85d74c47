#include "receipt_job.h"
