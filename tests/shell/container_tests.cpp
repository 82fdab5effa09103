/*
 * Drives Container<int> through table-driven scenarios. Each Step names one operation, which is
 * wrapped in a lambda and run through codeOf to catch a ContainerEx. Every step is then followed
 * by the same checks of count, link consistency, current position and head/tail emptiness. A
 * second test walks a five-element list from MoveFirst with MoveNext and checks the order and both
 * ends. The lists hold pointers into the file-level array, which outlives every list.
 */
#include <gtest/gtest.h>
#include "Container.h"
#include <functional>
#include <string>
#include <vector>

namespace {

// Values 10 to 14 are all nonzero, so an expected current of 0 can stand for "no current element".
// The add argument indexes this array, so it ranges from 0 to 4.
int elems[5] = {10, 11, 12, 13, 14};

// Runs an operation and gives the ContainerEx code it threw, or -1.
int codeOf(const std::function<void()>& op) {
    // Exceptions of any other type pass through codeOf uncaught, including std::bad_function_call
    // from an empty op.
    try {
        op();
    } catch (ContainerEx e) {
        return e.m_code;
    } catch (ContainerEx* e) {
        int c = e->m_code;
        delete e;
        return c;
    }
    return -1;
}

// One row of a scenario: the operation plus the state expected right after it. For example,
// {"next", 0, 1, -1, 2, 11} moves from 10 to 11, returns 1, throws nothing, and leaves count 2
// with 11 current.
struct Step {
    std::string op;      // add N, first, next, remove, removeall, reset, cur
    int arg;             // element index for add
    int expectResult;    // next: 1/0; cur: element value; otherwise ignored
    int expectThrow;     // ContainerEx code, or -1
    int expectCount;
    int expectCurrent;   // element value under the current position, 0 for none
};

struct Scenario {
    const char* name;
    std::vector<Step> steps;
};

} // namespace

TEST(ContainerTest, OperationTableKeepsInvariants) {
    const std::vector<Scenario> scenarios = {
        {"add to empty sets current, later adds do not move it",
         {{"add", 0, 0, -1, 1, 10}, {"add", 1, 0, -1, 2, 10}, {"add", 2, 0, -1, 3, 10}}},
        {"next at the tail returns 0 and stays",
         {{"add", 0, 0, -1, 1, 10}, {"add", 1, 0, -1, 2, 10}, {"next", 0, 1, -1, 2, 11},
          {"next", 0, 0, -1, 2, 11}, {"cur", 0, 11, -1, 2, 11}}},
        {"remove the only element, then add again",
         {{"add", 0, 0, -1, 1, 10}, {"remove", 0, 0, -1, 0, 0}, {"cur", 0, 0, 1, 0, 0},
          {"add", 3, 0, -1, 1, 13}, {"cur", 0, 13, -1, 1, 13}}},
        {"empty list throws 1",
         {{"cur", 0, 0, 1, 0, 0}, {"next", 0, 0, 1, 0, 0}, {"remove", 0, 0, 1, 0, 0}, {"first", 0, 0, -1, 0, 0}}},
        {"remove all then current throws 1",
         {{"add", 0, 0, -1, 1, 10}, {"add", 1, 0, -1, 2, 10}, {"removeall", 0, 0, -1, 0, 0},
          {"cur", 0, 0, 1, 0, 0}}},
        {"removing the tail of two leaves the head current and last",
         {{"add", 0, 0, -1, 1, 10}, {"add", 1, 0, -1, 2, 10}, {"next", 0, 1, -1, 2, 11},
          {"remove", 0, 0, -1, 1, 10}, {"next", 0, 0, -1, 1, 10}}},
        {"removing the head moves to the next node",
         {{"add", 0, 0, -1, 1, 10}, {"add", 1, 0, -1, 2, 10}, {"add", 2, 0, -1, 3, 10},
          {"remove", 0, 0, -1, 2, 11}, {"first", 0, 0, -1, 2, 11}}},
        {"removing a middle node joins its neighbours",
         {{"add", 0, 0, -1, 1, 10}, {"add", 1, 0, -1, 2, 10}, {"add", 2, 0, -1, 3, 10},
          {"next", 0, 1, -1, 3, 11}, {"remove", 0, 0, -1, 2, 12}, {"first", 0, 0, -1, 2, 10},
          {"next", 0, 1, -1, 2, 12}, {"next", 0, 0, -1, 2, 12}}},
        {"reset forgets everything",
         {{"add", 0, 0, -1, 1, 10}, {"reset", 0, 0, -1, 0, 0}, {"first", 0, 0, -1, 0, 0},
          {"cur", 0, 0, 1, 0, 0}}},
    };

    for (const Scenario& sc : scenarios) {
        // A new list is made for each scenario, so the steps of one scenario never see another's
        // elements.
        Container<int> list;
        int stepNo = 0;
        for (const Step& st : sc.steps) {
            ++stepNo;
            SCOPED_TRACE(std::string(sc.name) + ", step " + std::to_string(stepNo) + " " + st.op);
            int result = 0;
            std::function<void()> op;
            // The lambdas capture by reference and run at once inside codeOf, while st, list and
            // result are still alive. An op name not listed here leaves op empty.
            if (st.op == "add") op = [&] { list.AddTail(&elems[st.arg]); };
            else if (st.op == "first") op = [&] { list.MoveFirst(); };
            else if (st.op == "next") op = [&] { result = list.MoveNext(); };
            else if (st.op == "remove") op = [&] { list.RemoveCurrent(); };
            else if (st.op == "removeall") op = [&] { list.RemoveAll(); };
            else if (st.op == "reset") op = [&] { list.Reset(); };
            else if (st.op == "cur") op = [&] { result = *list.GetCurrent(); };
            int thrown = codeOf(op);
            EXPECT_EQ(thrown, st.expectThrow);
            // result only means something for next and cur, and only when nothing was thrown; for
            // the other ops expectResult is ignored.
            if (thrown == -1 && (st.op == "next" || st.op == "cur")) {
                EXPECT_EQ(result, st.expectResult);
            }
            EXPECT_EQ(list.GetCount(), st.expectCount);
            EXPECT_TRUE(list.LinksConsistent());
            // With no current element, expectCurrent must be 0. GetCurrent is read only when a
            // current element exists, since on an empty list it throws 1.
            EXPECT_EQ(list.HasCurrent(), st.expectCurrent != 0);
            if (list.HasCurrent()) {
                EXPECT_EQ(*list.GetCurrent(), st.expectCurrent);
            }
            // Count 0 must coincide with having neither head nor tail, and a nonzero count with
            // having at least one of them.
            EXPECT_EQ(list.GetCount() == 0, !list.HasHead() && !list.HasTail());
        }
    }
}

TEST(ContainerTest, IterationVisitsEveryElementInOrder) {
    Container<int> list;
    for (int& e : elems) list.AddTail(&e);
    std::vector<int> seen;
    list.MoveFirst();
    // The do-while reads the current value before advancing, so the tail is still collected when
    // MoveNext returns 0 there; five elements give five reads.
    do {
        seen.push_back(*list.GetCurrent());
    } while (list.MoveNext());
    EXPECT_EQ(seen, (std::vector<int>{10, 11, 12, 13, 14}));
    EXPECT_EQ(*list.GetHeadElement(), 10);
    EXPECT_EQ(*list.GetTailElement(), 14);
}
