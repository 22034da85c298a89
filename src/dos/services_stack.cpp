// The stack of file services in use: the services at the bottom (the host's
// own unless others are put there) and the layers over them. It stands above
// the host's services, which it falls back on, and below the DOS side, which
// asks it for the services in use.
#include <algorithm>
#include <vector>

#include "dos/file_services.h"

namespace dos {

struct FileServicesStack {
    FileServices* bottom = nullptr;         // nullptr: the host's own
    std::vector<FileServicesLayer*> layers; // from the bottom up

    // Each layer over the one beneath it, the lowest over the bottom.
    void Relink() {
        for (std::size_t i = 0; i < layers.size(); ++i) {
            layers[i]->below_ = i == 0 ? &BottomFileServices() : layers[i - 1];
        }
    }
};

namespace {
// Never destroyed: an operation on the way out of the process (an exit
// step, a handler, a file variable that goes) still finds the services.
FileServicesStack& stack = *new FileServicesStack;
} // namespace

FileServices& BottomFileServices() {
    return stack.bottom != nullptr ? *stack.bottom : HostFileServices();
}

void PutAtBottom(FileServices* services) {
    stack.bottom = services;
    stack.Relink();
}

FileServices& ActiveFileServices() {
    return stack.layers.empty() ? BottomFileServices() : *stack.layers.back();
}

void StackOnBottom(FileServicesLayer& layer) {
    Unstack(layer);
    stack.layers.insert(stack.layers.begin(), &layer);
    stack.Relink();
}

void StackOnTop(FileServicesLayer& layer) {
    Unstack(layer);
    stack.layers.push_back(&layer);
    stack.Relink();
}

void Unstack(FileServicesLayer& layer) {
    std::erase(stack.layers, &layer);
    stack.Relink();
}

bool Stacked(const FileServicesLayer& layer) {
    return std::find(stack.layers.begin(), stack.layers.end(), &layer) != stack.layers.end();
}

} // namespace dos
