#include "streams.h"

// The streams are binary already.
void use_binary_standard_streams() {}
