/*
 * Remembers a target's life token together with whether a target was given, since an empty token
 * alone also looks expired.
 */
#include "engine/core/Liveness.h"

#include "engine/core/Object.h"

namespace engine {

Liveness::Liveness(const Object* target) : _tracked(target != nullptr) {
    if (target) _token = target->life_token();
}

}  // namespace engine
