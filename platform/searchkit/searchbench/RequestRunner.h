// Answers search request texts through the wrapper classes, the way the program's local search
// request drives them: the first collection's folder decides the kit version, the fields of the
// text configure the wrapper, and one search writes the reply.
#pragma once
#include <string>
#include <vector>
#include "collrec.h"

class RequestRunner {
public:
    // root: the library root; the collection table is read from its collect\mount.dat, and the
    // given collection is added when the list lacks it.
    RequestRunner(std::string root, const std::string& collection);

    // The collections the wrapper may open (what the program's table holds).
    const std::vector<collrec>& Table() const { return m_table; }

    // Runs one request text: true and the reply's length, or false with a reason.
    bool Run(const std::string& text, unsigned long* length, std::string* error);

private:
    bool IsVersion3(const std::string& collection) const;

    std::string m_root;
    std::vector<std::string> m_names;  // keeps the table's strings
    std::vector<collrec> m_table;
};
