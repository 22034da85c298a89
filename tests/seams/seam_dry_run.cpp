// The dry run's end, which only the tests ask for: the program's dry run
// lasts until the process ends.

#include "dos/dry_run.h"
#include "dos/file_services.h"
#include "seams/seam.h"

namespace dos::dry_run {

void Stop() {
    if (Active()) {
        Unstack(Recorder());
    }
}

} // namespace dos::dry_run
