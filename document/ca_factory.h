// Creates the attractor class for a type id.
#pragma once

class CA_GLOBAL;

// A new attractor with its defaults, owned by the caller; null when the id
// names no class or there is no memory.
CA_GLOBAL* create_attractor(int type_id);
