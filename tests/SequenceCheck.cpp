// Exhaustive check: every sequence of up to K operations over an alphabet of
// names that collide across roles, each from a clean state, with the
// model's invariants after every operation and nothing held after the final
// clearDocuments. Extensions of a violating sequence are not run.
//
//   SequenceCheck [K] [WORKERS]     K defaults to 4, WORKERS to 2
//
// Prints "K=4: N sequences, M operations, 0 violating sequences" and, on a
// violation, the shortest violating sequences; exits 1 then.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Sequences.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using Proof::SystemModel;

struct Violation {
    std::vector<int> sequence;
    std::string problems;
};

struct Totals {
    unsigned long long sequences = 0;
    unsigned long long operations = 0;
    std::vector<Violation> violations;
};

class Checker {
public:
    explicit Checker(int maxLength) : max_length_(maxLength) {}

    // Every sequence that begins with `first`, up to the maximum length.
    void runFrom(int first) {
        std::vector<int> sequence{first};
        extend(sequence);
    }

    Totals totals;

private:
    void extend(std::vector<int>& sequence) {
        std::string problems = Proof::runSequence(model_, sequence);
        ++totals.sequences;
        totals.operations += sequence.size();
        if (!problems.empty()) {
            totals.violations.push_back(Violation{sequence, problems});
            return;  // its extensions would only show the same fault again
        }
        if (static_cast<int>(sequence.size()) == max_length_)
            return;
        const int alphabet = static_cast<int>(Proof::sequenceAlphabet().size());
        for (int op = 0; op < alphabet; ++op) {
            sequence.push_back(op);
            extend(sequence);
            sequence.pop_back();
        }
    }

    SystemModel model_;
    int max_length_;
};

std::string describe(const std::vector<int>& sequence) {
    std::string text;
    for (int op : sequence) {
        if (!text.empty())
            text += "; ";
        text += Proof::sequenceAlphabet()[static_cast<std::size_t>(op)].label;
    }
    return text;
}

#if !defined(_WIN32)
// One worker's results as lines of text: totals, then each violation.
std::string encode(const Totals& totals) {
    std::string text =
        std::to_string(totals.sequences) + " " + std::to_string(totals.operations) + "\n";
    for (const Violation& v : totals.violations) {
        for (int op : v.sequence)
            text += std::to_string(op) + " ";
        text += "\n";
    }
    return text;
}

void decodeInto(const std::string& text, Totals& totals) {
    std::size_t line_end = text.find('\n');
    if (line_end == std::string::npos)
        return;
    unsigned long long sequences = 0, operations = 0;
    if (std::sscanf(text.c_str(), "%llu %llu", &sequences, &operations) == 2) {
        totals.sequences += sequences;
        totals.operations += operations;
    }
    std::size_t pos = line_end + 1;
    while (pos < text.size()) {
        line_end = text.find('\n', pos);
        std::string line = text.substr(pos, line_end - pos);
        pos = line_end == std::string::npos ? text.size() : line_end + 1;
        Violation v;
        const char* cursor = line.c_str();
        char* after = nullptr;
        for (long op = std::strtol(cursor, &after, 10); after != cursor;
             op = std::strtol(cursor, &after, 10)) {
            v.sequence.push_back(static_cast<int>(op));
            cursor = after;
        }
        if (v.sequence.empty())
            continue;
        totals.violations.push_back(v);
    }
}
#endif

}  // namespace

int main(int argc, char** argv) {
    const int max_length = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
    int workers = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
    const int alphabet = static_cast<int>(Proof::sequenceAlphabet().size());

    TALVOR::KELM::Ds::System::instance()->init();
    Totals totals;
#if defined(_WIN32)
    workers = 1;
#endif
    if (workers == 1) {
        Checker local(max_length);
        for (int first = 0; first < alphabet; ++first)
            local.runFrom(first);
        totals = local.totals;
    } else {
#if !defined(_WIN32)
        // Each worker takes the first operations i with i % workers == w
        // and writes its results to a pipe; the system is process-wide, so
        // workers are processes.
        std::vector<int> pipes;
        std::vector<pid_t> children;
        for (int w = 0; w < workers; ++w) {
            int fds[2];
            if (pipe(fds) != 0)
                return 2;
            std::fflush(nullptr);
            pid_t pid = fork();
            if (pid < 0)
                return 2;
            if (pid == 0) {
                close(fds[0]);
                Checker worker(max_length);
                for (int first = w; first < alphabet; first += workers)
                    worker.runFrom(first);
                const std::string text = encode(worker.totals);
                std::size_t written = 0;
                while (written < text.size()) {
                    ssize_t n = write(fds[1], text.data() + written, text.size() - written);
                    if (n <= 0)
                        _exit(2);
                    written += static_cast<std::size_t>(n);
                }
                close(fds[1]);
                _exit(0);
            }
            close(fds[1]);
            pipes.push_back(fds[0]);
            children.push_back(pid);
        }
        bool failed = false;
        for (std::size_t w = 0; w < pipes.size(); ++w) {
            std::string text;
            char buffer[4096];
            for (ssize_t n; (n = read(pipes[w], buffer, sizeof buffer)) > 0;)
                text.append(buffer, static_cast<std::size_t>(n));
            close(pipes[w]);
            int status = 0;
            waitpid(children[w], &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                std::fprintf(stderr, "worker %zu failed (status %d)\n", w, status);
                failed = true;
            }
            decodeInto(text, totals);
        }
        if (failed)
            return 2;
        // The workers' texts name the sequences; run them again here for
        // what they violate.
        SystemModel model;
        for (Violation& v : totals.violations)
            v.problems = Proof::runSequence(model, v.sequence);
#endif
    }

    std::printf("K=%d: %llu sequences, %llu operations, %zu violating sequences\n", max_length,
                totals.sequences, totals.operations, totals.violations.size());
    if (totals.violations.empty())
        return 0;
    std::stable_sort(totals.violations.begin(), totals.violations.end(),
                     [](const Violation& a, const Violation& b) {
                         return a.sequence.size() < b.sequence.size();
                     });
    const std::size_t shown = std::min<std::size_t>(totals.violations.size(), 10);
    std::printf("the %zu shortest:\n", shown);
    for (std::size_t i = 0; i < shown; ++i)
        std::printf("  %s\n%s", describe(totals.violations[i].sequence).c_str(),
                    totals.violations[i].problems.c_str());
    return 1;
}
