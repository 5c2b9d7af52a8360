#pragma once
// A run over several files, each written to an output of its own, checked before anything
// is written: an output that leads to another input of the run would replace that input
// before it is read (x.txt's output is the input x_out.txt), and one that leads to an
// earlier file's output would silently replace it ("a" and "a." both give "a_out"). Where
// paths lead is told by the files they lead to (PlaceOf: links followed as OutputFile
// follows them; a file not there yet by its folder and name). Files are only looked at.

#include <string>
#include <vector>

namespace dedup {

// For each of outputs (outputs[i] written from inputs[i], as many of each; "" where it is
// no file, standard output say), the message that refuses it, or "" when it clashes with nothing:
// "Cannot create file <output>: It is also the input <input>" when it leads to an input
// other than its own (any of the run's, before or after it), else "Cannot create file
// <output>: It is also the output of <input>" when it leads to the output of an earlier
// input that is not refused itself. An input "" (standard input) is none to clash with. An
// output that leads to its own input is left to the pass, which refuses it on its own
// terms. Paths in the messages are as given.
std::vector<std::string> OutputClashes(const std::vector<std::string>& inputs,
                                       const std::vector<std::string>& outputs);

}  // namespace dedup
