#include "dedup/external/run_merger.h"

namespace dedup {

RunMerger::RunMerger(ScratchFile& file, const std::vector<RunExtent>& runs, size_t bufferBytes,
                     LineOrder& order, bool withGroups, bool lastOccurrence)
    : order_(order),
      lastOccurrence_(lastOccurrence),
      done_(runs.size()),
      prefixes_(runs.size()),
      losers_(std::max<size_t>(runs.size(), 1)) {
    for (size_t r = 0; r < runs.size(); ++r) {
        readers_.push_back(std::make_unique<RunReader>(file, runs[r].begin, runs[r].end,
                                                       bufferBytes, true, withGroups));
        done_[r] = !readers_[r]->Next();
        if (!done_[r]) prefixes_[r] = order_.AsciiPrefix(readers_[r]->Line(), readers_[r]->Ascii());
    }
    if (!runs.empty()) losers_[0] = runs.size() == 1 ? 0 : Play(1);
}

// A run used up loses to every other.
bool RunMerger::Less(size_t a, size_t b) {
    if (done_[a] || done_[b]) return !done_[a] && done_[b];
    const RunReader& x = *readers_[a];
    const RunReader& y = *readers_[b];
    // Most heads of runs differ within their first 8 ranks: one integer comparison.
    if (prefixes_[a] != prefixes_[b] && x.Ascii() && y.Ascii()) return prefixes_[a] < prefixes_[b];
    return order_.Compare(x.Line(), x.Ascii(), y.Line(), y.Ascii()) < 0;
}

// Plays the subtree under node (leaves at size() + run) and returns its winner.
size_t RunMerger::Play(size_t node) {
    const size_t runs = readers_.size();
    if (node >= runs) return node - runs;
    const size_t left = Play(2 * node), right = Play(2 * node + 1);
    if (Less(right, left)) {
        losers_[node] = left;
        return right;
    }
    losers_[node] = right;
    return left;
}

// Takes the next record of run, then replays its path to the root.
void RunMerger::Advance(size_t run) {
    RunReader& reader = *readers_[run];
    consumed_ += reader.RecordSize();
    done_[run] = !reader.Next();
    if (!done_[run]) prefixes_[run] = order_.AsciiPrefix(reader.Line(), reader.Ascii());
    size_t winner = run;
    for (size_t node = (run + readers_.size()) / 2; node >= 1; node /= 2) {
        if (Less(losers_[node], winner)) std::swap(losers_[node], winner);
    }
    losers_[0] = winner;
}

bool RunMerger::Next() {
    if (readers_.empty() || done_[losers_[0]]) return false;
    const RunReader& first = *readers_[losers_[0]];
    line_.assign(first.Line());
    ascii_ = first.Ascii();
    count_ = first.Count();
    TakeFirst(first);
    Advance(losers_[0]);
    while (!done_[losers_[0]] && readers_[losers_[0]]->Line() == line_) {
        const RunReader& same = *readers_[losers_[0]];
        count_ += same.Count();
        if (lastOccurrence_ ? same.Position() > position_ : same.Position() < position_)
            TakeFirst(same);
        Advance(losers_[0]);
    }
    return true;
}

void RunMerger::TakeFirst(const RunReader& reader) {
    position_ = reader.Position();
    hasFirst_ = reader.First().data() != reader.Line().data();
    if (hasFirst_) first_.assign(reader.First());
}

}  // namespace dedup
