/*
 * Maps a type id to a newly allocated object of the matching class, handed back as a CA_GLOBAL
 * pointer. The class headers are included because both creating an object and converting its
 * pointer to the base need the complete type.
 */
#include "document/ca_factory.h"

#include <new>

#include "model/ca_bar.h"
#include "model/ca_circle.h"
#include "model/ca_circlef.h"
#include "model/ca_ellipsep.h"
#include "model/ca_global.h"
#include "model/ca_hbar.h"
#include "model/ca_point.h"
#include "model/ca_pointe.h"
#include "model/ca_polynomial.h"
#include "model/ca_vbar.h"

CA_GLOBAL* create_attractor(int type_id) {
  switch (type_id) {
    // The nothrow form makes failed allocation yield null, so callers need one check for both
    // failures.
    case CA_TYPE_GLOBAL: return new (std::nothrow) CA_GLOBAL;
    case CA_TYPE_POINT: return new (std::nothrow) CA_POINT;
    case CA_TYPE_POINTE: return new (std::nothrow) CA_POINTE;
    case CA_TYPE_HBAR: return new (std::nothrow) CA_HBAR;
    case CA_TYPE_VBAR: return new (std::nothrow) CA_VBAR;
    case CA_TYPE_BAR: return new (std::nothrow) CA_BAR;
    case CA_TYPE_POLYNOMIAL: return new (std::nothrow) CA_POLYNOMIAL;
    case CA_TYPE_CIRCLE: return new (std::nothrow) CA_CIRCLE;
    case CA_TYPE_CIRCLEF: return new (std::nothrow) CA_CIRCLEF;
    // The plain ellipse only carries the line; the ring is drawn by its descendant.
    case CA_TYPE_ELLIPSE: return new (std::nothrow) CA_ELLIPSEP;
    default: return nullptr;
  }
}
