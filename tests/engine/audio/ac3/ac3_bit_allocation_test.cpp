// The two rules ahead of the bit allocation: reuse and all offsets zero.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/audio/ac3_internal.h"

namespace {

struct Block {
    _AC3_BSI bsi{};
    std::unique_ptr<_AC3_AUDBLK> b = std::make_unique<_AC3_AUDBLK>();

    Block()
    {
        ac3_init();
        bsi.acmod = 2;
        bsi.nfchans = 2;
        bsi.lfeon = 1;
        for (int ch = 0; ch < 2; ++ch) {
            b->endmant[ch] = 253;
            std::fill(std::begin(b->fbw_exp[ch]), std::begin(b->fbw_exp[ch]) + 253, 3);
        }
        std::fill(std::begin(b->lfe_exp), std::end(b->lfe_exp), 3);
        b->csnroffst = 15;
        b->fsnroffst[0] = b->fsnroffst[1] = 8;
        b->lfefsnroffst = 8;
        b->fgaincod[0] = b->fgaincod[1] = 4;
        b->chexpstr[0] = b->chexpstr[1] = 1;
        b->lfeexpstr = 1;
        b->baie = b->snroffste = 1;
    }
    void allocate(int block)
    {
        g_ac3.frame.block = block;
        ac3_bit_allocate(0, &bsi, b.get());
    }
};

TEST(Ac3BitAllocation, LoudBinsGetBits)
{
    Block k;
    k.allocate(0);
    EXPECT_GT(k.b->fbw_bap[0][10], 0);
    EXPECT_GT(k.b->lfe_bap[3], 0);
}

TEST(Ac3BitAllocation, BlockThatChangesNothingKeepsThePointers)
{
    Block k;
    k.allocate(0);
    // Nothing new in block 1: marks planted in the pointers must survive.
    k.b->chexpstr[0] = k.b->chexpstr[1] = 0;
    k.b->lfeexpstr = 0;
    k.b->baie = k.b->snroffste = k.b->deltbaie = 0;
    k.b->fbw_bap[1][20] = 13;
    k.b->lfe_bap[2] = 13;
    k.allocate(1);
    EXPECT_EQ(k.b->fbw_bap[1][20], 13);
    EXPECT_EQ(k.b->lfe_bap[2], 13);
    // New SNR offsets recompute every channel.
    k.b->snroffste = 1;
    k.allocate(2);
    EXPECT_NE(k.b->fbw_bap[1][20], 13);
    EXPECT_NE(k.b->lfe_bap[2], 13);
}

TEST(Ac3BitAllocation, AllOffsetsZeroGiveNoBits)
{
    Block k;
    k.allocate(0);
    ASSERT_GT(k.b->fbw_bap[0][10], 0);
    k.b->csnroffst = 0;
    k.b->fsnroffst[0] = k.b->fsnroffst[1] = 0;
    k.b->lfefsnroffst = 0;
    // A stale offset of a channel this block does not have is ignored.
    k.b->fsnroffst[4] = 9;
    k.allocate(1);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_TRUE(std::all_of(std::begin(k.b->fbw_bap[ch]), std::end(k.b->fbw_bap[ch]),
                                [](uint16_t v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(std::begin(k.b->lfe_bap), std::end(k.b->lfe_bap),
                            [](uint16_t v) { return v == 0; }));
}

}  // namespace
