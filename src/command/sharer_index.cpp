// Who else may name the files of the entry an eviction takes (sharer_index.h).
#include "command/sharer_index.h"

void SharerIndex::Start(std::uint64_t listRecords) {
    sketch_.Start(listRecords, (listRecords + kBlockRecords - 1) / kBlockRecords);
}

void SharerIndex::Reset() {
    sketch_.Reset();
}

SharerIndex::Watch SharerIndex::Watching(std::uint64_t block, std::string_view file,
                                         std::string_view description) {
    Watch watch;
    watch.block = block;
    watch.file.words = WordsNaming(file);
    watch.description.words = WordsNaming(description);
    const Block part = BlockAt(block);
    watch.file.maybeBefore = file_names::Sketch::MaybeHoldsAny(part, watch.file.words);
    watch.description.maybeBefore =
        file_names::Sketch::MaybeHoldsAny(part, watch.description.words);
    std::uint64_t theirs = 0;
    for (const NameWords* words : {&watch.file.words, &watch.description.words}) {
        for (std::size_t i = 0; i < words->count; ++i) {
            theirs |= file_names::Sketch::BitsOf(file_names::Sketch::HashOf(words->word[i]));
        }
    }
    watch.outside = ~theirs;
    return watch;
}
