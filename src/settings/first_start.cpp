#include "settings/first_start.h"

#include "integration/desktop_registration.h"
#include "storage/counters.h"

namespace newsvane {

void install_first_start_registration() {
    set_installation_registration_hook(&register_on_first_start);
}

} // namespace newsvane
