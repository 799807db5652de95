// A dialog's answers as a student on the Russian keyboard layout types them:
// every line that is a yes/no answer ("Y", "y", "N", "n") becomes one of the
// Russian forms in turn, so one scripted run tries them all.
#pragma once

#include <array>
#include <sstream>
#include <string>
#include <string_view>

namespace looplab::console::testing {

inline std::string WithRussianAnswers(std::string_view answers) {
    constexpr std::array<std::string_view, 6> kYes = {"д", "Д", "да", "Да", "ДА", "д  "};
    constexpr std::array<std::string_view, 4> kNo = {"н", "Н", "нет", "Нет"};
    std::size_t yes = 0, no = 0;
    std::istringstream in{std::string(answers)};
    std::string out, line;
    while (std::getline(in, line)) {
        if (line == "Y" || line == "y") out += kYes[yes++ % kYes.size()];
        else if (line == "N" || line == "n") out += kNo[no++ % kNo.size()];
        else out += line;
        out += '\n';
    }
    return out;
}

}  // namespace looplab::console::testing
