// The operations on the SSE2 unit: the reference.
#define OPERATIONS_NAME hard
#include "operations.inc"
