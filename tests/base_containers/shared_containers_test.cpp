/*
 * Tests the shared containers. _Array is a growable array whose capacity rises in whole steps, and
 * _bufferPtr is a counted buffer whose copies share one block. A table of parameterised cases
 * checks the items and capacity after each _Array operation. Further tests check that new slots
 * read as zero, that indexes are checked, that a copy keeps the step, and how _bufferPtr shares,
 * releases, assigns and sets strings.
 */
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/shared_containers.h"

namespace {

// A plain record of the size class of the window code's records.
struct Record {
    char tag;
    std::int32_t value;
    char caption[20];
};

// Every field comes from the tag, so the expected bytes of an item can be rebuilt from its tag
// alone; r{} leaves the caption's unused bytes zero.
Record make(char tag)
{
    Record r{};
    r.tag = tag;
    r.value = tag * 3;
    std::snprintf(r.caption, sizeof r.caption, "item %c", tag);
    return r;
}

// The items' tags in order, so a whole array reads as a short string such as "ABC".
std::string tags(const _Array<Record>& array)
{
    std::string out;
    for (const Record& r : array)
        out += r.tag;
    return out;
}

// Appends one made record per character, in order.
void fill(_Array<Record>& array, const std::string& items)
{
    for (char c : items)
        array.Append(make(c));
}

struct ArrayCase {
    const char* name;
    // Passed to the array's constructor; zero and negative steps are among the cases.
    std::int32_t step;
    std::string before;
    std::function<void(_Array<Record>&)> operation;
    std::string after;
    // The capacity expected after the operation.
    std::int32_t capacity;
};

// Lets gtest print each parameterised case by its name.
void PrintTo(const ArrayCase& c, std::ostream* os) { *os << c.name; }

class ArrayOperations : public testing::TestWithParam<ArrayCase> {};

TEST_P(ArrayOperations, GiveItemsAndCapacity)
{
    const ArrayCase& c = GetParam();
    _Array<Record> array(c.step);
    fill(array, c.before);
    c.operation(array);
    EXPECT_EQ(tags(array), c.after);
    EXPECT_EQ(array.Count(), static_cast<std::int32_t>(c.after.size()));
    // With step 16, sixteen items fill one step and the 17th grows the capacity to 32. Clearing
    // and then appending one item gives 16, while an empty array that never held items reports 0.
    EXPECT_EQ(array.Capacity(), c.capacity);
    // Items are copied bytewise and intact.
    for (std::int32_t i = 0; i < array.Count(); ++i) {
        // make rebuilds the expected record from the stored tag, so a torn or shifted copy shows
        // as a byte mismatch.
        const Record want = make(array[i].tag);
        EXPECT_EQ(std::memcmp(&array[i], &want, sizeof want), 0) << i;
    }
}

const std::string abc = "ABC";
const std::string sixteen = "abcdefghijklmnop";
const std::string twenty = "abcdefghijklmnopqrst";

// Out-of-range deletes leave the array as it was, and an insert past the end appends.
INSTANTIATE_TEST_SUITE_P(
    Table, ArrayOperations,
    testing::Values(
        ArrayCase{"seventeenth_insert_grows_by_step", 16, sixteen,
                  [](auto& a) { a.Append(make('q')); }, sixteen + "q", 32},
        ArrayCase{"insert_at_0", 16, abc, [](auto& a) { a.Insert(0, make('X')); }, "XABC", 16},
        ArrayCase{"insert_in_the_middle", 16, abc, [](auto& a) { a.Insert(1, make('X')); }, "AXBC", 16},
        ArrayCase{"insert_past_the_end_appends", 16, abc, [](auto& a) { a.Insert(7, make('X')); }, "ABCX", 16},
        ArrayCase{"delete_negative_ignored", 16, abc, [](auto& a) { a.Delete(-1); }, "ABC", 16},
        ArrayCase{"delete_past_the_end_ignored", 16, abc, [](auto& a) { a.Delete(3); }, "ABC", 16},
        ArrayCase{"delete_in_empty_ignored", 16, "", [](auto& a) { a.Delete(0); }, "", 0},
        ArrayCase{"delete_middle", 16, abc, [](auto& a) { a.Delete(1); }, "AC", 16},
        ArrayCase{"delete_last", 16, abc, [](auto& a) { a.Delete(2); }, "AB", 16},
        ArrayCase{"delete_first", 16, abc, [](auto& a) { a.Delete(0); }, "BC", 16},
        ArrayCase{"clear_new_array", 16, "", [](auto& a) { a.Clear(); }, "", 0},
        ArrayCase{"insert_after_clear_grows_one_step", 16, abc,
                  [](auto& a) { a.Clear(); a.Append(make('Z')); }, "Z", 16},
        ArrayCase{"assign_twenty_into_step_16", 16, "xy",
                  [](auto& a) {
                      _Array<Record> source(20);
                      fill(source, twenty);
                      // Twenty items end with capacity 32, a multiple of the target's step of 16
                      // rather than the source's 20.
                      a = source;
                  },
                  twenty, 32},
        ArrayCase{"assign_empty", 16, abc,
                  [](auto& a) {
                      _Array<Record> source(4);
                      // An empty source leaves capacity 0, not one step.
                      a = source;
                  },
                  "", 0},
        ArrayCase{"assign_to_itself", 16, abc,
                  [](auto& a) {
                      // Assigning through a reference to itself must keep both the items and the
                      // capacity.
                      auto& self = a;
                      a = self;
                  },
                  "ABC", 16},
        ArrayCase{"step_0_grows_by_1", 0, "", [](auto& a) { fill(a, abc); }, "ABC", 3},
        ArrayCase{"negative_step_grows_by_1", -5, "", [](auto& a) { fill(a, "AB"); }, "AB", 2}));

TEST(Array, NewSlotsReadAsZeroAfterGrowing)
{
    _Array<Record> array(16);
    fill(array, sixteen + "q");
    ASSERT_EQ(array.Capacity(), 32);
    // Slots() exposes the whole block, so the 15 unused slots after the 17th item can be read
    // here.
    const auto* bytes = reinterpret_cast<const unsigned char*>(array.Slots() + 17);
    for (size_t i = 0; i < 15 * sizeof(Record); ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

TEST(Array, RejectsIndexesOutsideTheItems)
{
    _Array<Record> array(4);
    fill(array, abc);
    // A negative insert index throws and changes nothing, while a negative Delete is silently
    // ignored.
    EXPECT_THROW(array.Insert(-1, make('X')), std::out_of_range);
    EXPECT_EQ(tags(array), "ABC");
    EXPECT_THROW(array[-1], std::out_of_range);
    EXPECT_THROW(array[3], std::out_of_range);  // a slot of the block, but not in use
    EXPECT_NO_THROW(array[2]);
}

TEST(Array, CopyIsIndependentAndKeepsTheStep)
{
    _Array<std::int32_t> source(3);
    for (std::int32_t i = 0; i < 4; ++i)
        source.Append(i);
    // With step 3, four items need two steps, so a capacity of 6 shows the copy keeps the step.
    _Array<std::int32_t> copy(source);
    copy[0] = 99;
    EXPECT_EQ(source[0], 0);
    EXPECT_EQ(copy.Step(), 3);
    EXPECT_EQ(copy.Capacity(), 6);
    EXPECT_EQ(copy.Count(), 4);
}

TEST(Array, PointerItemsAreNotFreed)
{
    int target = 5;
    {
        // A step of 512 gives capacity 512 after one append; leaving the block destroys the array,
        // which must leave the pointed-to int alone.
        _Array<int*> pointers(512);
        pointers.Append(&target);
        EXPECT_EQ(pointers.Capacity(), 512);
    }
    EXPECT_EQ(target, 5);  // ASan would report a free of a stack address
}

TEST(BufferPtr, SizeZeroOrNegativeHasNoDataButOneShare)
{
    // Zero and negative sizes alike give no block and size 0, yet still count one holder.
    for (std::int32_t size : {0, -1, -4096}) {
        _bufferPtr<char> buffer(size);
        EXPECT_EQ(buffer.Data(), nullptr);
        EXPECT_EQ(buffer.Size(), 0);
        EXPECT_EQ(buffer.ShareCount(), 1);
    }
}

TEST(BufferPtr, CopiesShareOneBlockUntilTheLastRelease)
{
    // Heap holders let the test end them in a chosen order while c lives on.
    auto* original = new _bufferPtr<char>(1024);
    std::strcpy(original->Data(), "shared");
    auto* a = new _bufferPtr<char>(*original);
    auto* b = new _bufferPtr<char>(*original);
    _bufferPtr<char> c = *original;
    // original, a, b and c make four holders of one block.
    EXPECT_EQ(c.ShareCount(), 4);
    EXPECT_EQ(a->Data(), original->Data());

    // A write through one holder is seen by all: no copy on write.
    a->Data()[0] = 'S';
    EXPECT_STREQ(b->c_str(), "Shared");

    // Deleting holders one by one lowers the count, and the text stays readable while any holder
    // remains.
    delete original;
    delete a;
    EXPECT_EQ(c.ShareCount(), 2);
    EXPECT_STREQ(c.c_str(), "Shared");
    delete b;
    EXPECT_EQ(c.ShareCount(), 1);
    EXPECT_STREQ(c.c_str(), "Shared");
    // Releasing the last share leaves the holder with no data, size 0 and count 0.
    c.Release();
    EXPECT_EQ(c.ShareCount(), 0);
    EXPECT_EQ(c.Data(), nullptr);
    EXPECT_EQ(c.Size(), 0);
    c.Release();  // a released holder releases nothing more
}

TEST(BufferPtr, AssignReleasesTheOldShareAndSelfAssignKeepsTheBlock)
{
    _bufferPtr<char> a(8);
    _bufferPtr<char> keep_a = a;
    _bufferPtr<char> b(16);
    a = b;
    // a's old 8-byte block is now held only by keep_a, and b's block is held by both a and b.
    EXPECT_EQ(keep_a.ShareCount(), 1);
    EXPECT_EQ(b.ShareCount(), 2);
    EXPECT_EQ(a.Size(), 16);

    // Self-assignment must neither release nor replace the block, so the data pointer and the
    // count of 2 stay.
    char* data = b.Data();
    auto& self = b;
    b = self;
    EXPECT_EQ(b.Data(), data);
    EXPECT_EQ(b.ShareCount(), 2);
}

TEST(BufferPtr, SetStringReplacesABlockOfAnotherSizeAndOverwritesOneOfTheSameSize)
{
    _bufferPtr<char> name;
    name.SetString("abc");
    // Size counts the terminating zero, so "abc" takes 4.
    EXPECT_EQ(name.Size(), 4);
    _bufferPtr<char> shared = name;

    // Same length: written in place, every holder sees it.
    name.SetString("xyz");
    EXPECT_STREQ(shared.c_str(), "xyz");
    EXPECT_EQ(shared.ShareCount(), 2);

    // Another length: a new block; the other holder keeps the old text.
    name.SetString("longer");
    EXPECT_STREQ(name.c_str(), "longer");
    EXPECT_EQ(name.Size(), 7);
    EXPECT_STREQ(shared.c_str(), "xyz");
    EXPECT_EQ(shared.ShareCount(), 1);

    // An empty text still takes one byte for its zero; that size differs from 7, so a new block is
    // made.
    name.SetString("");
    EXPECT_EQ(name.Size(), 1);
    EXPECT_STREQ(name.c_str(), "");
}

}  // namespace
