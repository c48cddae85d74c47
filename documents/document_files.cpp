#include "document_files.h"
