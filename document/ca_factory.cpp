#include "document/ca_factory.h"

#include <new>

#include "model/ca_global.h"
#include "model/ca_point.h"
#include "model/ca_pointe.h"

CA_GLOBAL* create_attractor(int type_id) {
  switch (type_id) {
    case CA_TYPE_GLOBAL: return new (std::nothrow) CA_GLOBAL;
    case CA_TYPE_POINT: return new (std::nothrow) CA_POINT;
    case CA_TYPE_POINTE: return new (std::nothrow) CA_POINTE;
    default: return nullptr;
  }
}
