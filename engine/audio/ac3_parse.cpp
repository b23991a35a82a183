// bsi() and audblk() syntax (A/52 sections 5.3.2 and 5.3.3).
#include "engine/audio/ac3_internal.h"
#include "engine/audio/ac3_tables.h"

namespace {

// Every field read through this is at most 16 bits wide, so narrowing the result to 16 bits keeps
// the whole value.
inline uint16_t bits(uint32_t count)
{
    return static_cast<uint16_t>(ac3_get_bits(count));
}

// `count` fields of `width` bits (at most 16) into out[0..count-1]: as many
// calls of bits(width), with one bounds test for the run when it fits.
void bits_run(uint16_t* out, int count, uint32_t width)
{
    Ac3State::Frame& frame = g_ac3.frame;
    uint32_t position = frame.bit_position;
    if (count <= 0)
        return;
    // If the whole run would pass bit_limit, each field goes through bits() so that every read
    // gets the single-read bounds handling; the fast path below never checks the limit.
    if (position + static_cast<uint32_t>(count) * width > frame.bit_limit) {
        for (int i = 0; i < count; ++i)
            out[i] = bits(width);
        return;
    }
    // Like the mantissa reader, this uses an 8-byte load at the field's byte, relying on the
    // padding after the frame. Example: position 13, width 7 loads from byte 1, shifts left by 5
    // after the byte swap, and takes the top 7 bits.
    for (int i = 0; i < count; ++i, position += width) {
        uint64_t word;
        __builtin_memcpy(&word, frame.bits + (position >> 3), 8);
        word = __builtin_bswap64(word) << (position & 7);
        out[i] = static_cast<uint16_t>(word >> (64 - width));
    }
    // The frame's position moves only here, once for the whole run.
    frame.bit_position = position;
}

// Exponent groups of a full-bandwidth channel ending at `endmant`.
uint16_t channel_groups(int strategy, int endmant)
{
    // The strategy selects groups of 3, 6 or 12 bins. Example: endmant 253 gives 84, 42 or 21
    // groups, and endmant 73 gives 24, 12 or 6. Strategy 0 never gets here because callers skip
    // it.
    switch (strategy) {
    case 1: return static_cast<uint16_t>((endmant - 1) / 3);
    case 2: return static_cast<uint16_t>((endmant + 2) / 6);
    default: return static_cast<uint16_t>((endmant + 8) / 12);
    }
}

void read_delta_segments(uint16_t* nseg, uint16_t* offset, uint16_t* length, uint16_t* ba)
{
    *nseg = bits(3);
    // nseg holds the count minus one, so this reads nseg + 1 segments (up to 8), and the three
    // arrays must hold that many.
    for (int seg = 0; seg <= *nseg; ++seg) {
        offset[seg] = bits(5);
        length[seg] = bits(4);
        ba[seg] = bits(3);
    }
}

}  // namespace

void ac3_parse_bsi(_AC3_BSI* bsi)
{
    bsi->bsid = bits(5);
    bsi->bsmod = bits(3);
    bsi->acmod = bits(3);
    bsi->nfchans = ac3_tables::kNfchans[bsi->acmod];
    // The centre mix level is read only for acmod 3, 5 and 7.
    if ((bsi->acmod & 1) && bsi->acmod != 1)
        bsi->cmixlev = bits(2);
    // The surround mix level is read only for acmod 4 to 7.
    if (bsi->acmod & 4)
        bsi->surmixlev = bits(2);
    if (bsi->acmod == 2)
        bsi->dsurmod = bits(2);
    bsi->lfeon = bits(1);
    bsi->dialnorm = bits(5);
    if ((bsi->compre = bits(1)))
        bsi->compr = bits(8);
    if ((bsi->langcode = bits(1)))
        bsi->langcod = bits(8);
    if ((bsi->audprodie = bits(1))) {
        bsi->mixlevel = bits(5);
        bsi->roomtyp = bits(2);
    }
    // acmod 0 carries a second set of these fields, one per mono programme.
    if (bsi->acmod == 0) {
        bsi->dialnorm2 = bits(5);
        if ((bsi->compr2e = bits(1)))
            bsi->compr2 = bits(8);
        if ((bsi->langcod2e = bits(1)))
            bsi->langcod2 = bits(8);
        if ((bsi->audprodi2e = bits(1))) {
            bsi->mixlevel2 = bits(5);
            bsi->roomtyp2 = bits(2);
        }
    }
    bsi->copyrightb = bits(1);
    bsi->origbs = bits(1);
    if ((bsi->timecod1e = bits(1)))
        bsi->timecod1 = bits(14);
    if ((bsi->timecod2e = bits(1)))
        bsi->timecod2 = bits(14);
    if ((bsi->addbsie = bits(1))) {
        bsi->addbsil = bits(6);
        // addbsil is the length minus one, so this reads addbsil + 1 bytes.
        for (int i = 0; i <= bsi->addbsil; ++i)
            bsi->addbsi[i] = static_cast<uint8_t>(bits(8));
    }
}

void ac3_parse_audblk(const _AC3_BSI* bsi, _AC3_AUDBLK* b)
{
    // Setting this and returning drops the frame and leaves the rest of the block unread.
    int32_t& error = g_ac3.frame.error;
    const int nfchans = bsi->nfchans;
    const int acmod = bsi->acmod;
    for (int ch = 0; ch < nfchans; ++ch)
        b->blksw[ch] = bits(1);
    for (int ch = 0; ch < nfchans; ++ch)
        b->dithflag[ch] = bits(1);
    if ((b->dynrnge = bits(1)))
        b->dynrng = bits(8);
    if (acmod == 0 && (b->dynrng2e = bits(1)))
        b->dynrng2 = bits(8);

    // When cplstre is 0, no coupling field is written, so the values left in b from an earlier
    // block stay in force.
    if ((b->cplstre = bits(1))) {
        if ((b->cplinu = bits(1))) {
            for (int ch = 0; ch < nfchans; ++ch)
                b->chincpl[ch] = bits(1);
            b->phsflginu = acmod == 2 ? bits(1) : 0;
            b->cplbegf = bits(4);
            b->cplendf = bits(4);
            // A/52 needs at least one sub-band; a shorter range would run the
            // band loops past their 18 entries, so the frame is dropped.
            if (b->cplbegf > b->cplendf + 2) {
                error = 1;
                return;
            }
            // Example: cplbegf 0 and cplendf 15 give 18 sub-bands covering bins 37 to 252, with
            // cplendmant 253.
            b->ncplsubnd = static_cast<uint16_t>(3 + b->cplendf - b->cplbegf);
            b->cplstrtmant = static_cast<uint16_t>(37 + 12 * b->cplbegf);
            b->cplendmant = static_cast<uint16_t>(73 + 12 * b->cplendf);
            // The band count starts at the sub-band count, and each cplbndstrc bit of 1 merges a
            // sub-band into the previous band, lowering the count by one.
            b->ncplbnd = b->ncplsubnd;
            b->cplbndstrc[0] = 0;
            for (int bnd = 1; bnd < b->ncplsubnd; ++bnd) {
                b->cplbndstrc[bnd] = bits(1);
                b->ncplbnd = static_cast<uint16_t>(b->ncplbnd - b->cplbndstrc[bnd]);
            }
        } else {
            // All five entries are cleared, not only the first nfchans.
            for (int ch = 0; ch < 5; ++ch)
                b->chincpl[ch] = 0;
        }
    }
    if (b->cplinu) {
        for (int ch = 0; ch < nfchans; ++ch) {
            // This is cleared first so that a channel outside coupling reads as having no new
            // coordinates, which the phase-flag test below depends on.
            b->cplcoe[ch] = 0;
            if (b->chincpl[ch] && (b->cplcoe[ch] = bits(1))) {
                b->mstrcplco[ch] = bits(2);
                for (int bnd = 0; bnd < b->ncplbnd; ++bnd) {
                    b->cplcoexp[ch][bnd] = bits(4);
                    b->cplcomant[ch][bnd] = bits(4);
                }
            }
        }
        // Phase flags exist only in stereo, and only when either channel received new coordinates.
        if (acmod == 2 && b->phsflginu && (b->cplcoe[0] || b->cplcoe[1])) {
            for (int bnd = 0; bnd < b->ncplbnd; ++bnd)
                b->phsflg[bnd] = bits(1);
        }
    }
    if (acmod == 2 && (b->rematstr = bits(1))) {
        // This uses the same band count as ac3_rematrix: cplbegf 0 gives 2 bands, 1 or 2 give 3,
        // and above 2 give 4.
        int bands = 4;
        if (b->cplinu)
            bands = b->cplbegf > 2 ? 4 : b->cplbegf > 0 ? 3 : 2;
        for (int band = 0; band < bands; ++band)
            b->rematflg[band] = bits(1);
    }
    if (b->cplinu)
        b->cplexpstr = bits(2);
    for (int ch = 0; ch < nfchans; ++ch)
        b->chexpstr[ch] = bits(2);
    if (bsi->lfeon)
        b->lfeexpstr = bits(1);
    for (int ch = 0; ch < nfchans; ++ch) {
        // Strategy 0 reuses the earlier exponents, so endmant and nchgrps keep their earlier
        // values.
        if (b->chexpstr[ch] == 0)
            continue;
        if (b->cplinu && b->chincpl[ch]) {
            // A coupled channel's own bins end where coupling begins, and no bandwidth code is
            // sent for it.
            b->endmant[ch] = b->cplstrtmant;
        } else {
            b->chbwcod[ch] = bits(6);
            // Codes above 60 would put exponents and mantissas past bin 252.
            if (b->chbwcod[ch] > 60) {
                error = 1;
                return;
            }
            b->endmant[ch] = static_cast<uint16_t>(73 + 3 * b->chbwcod[ch]);
        }
        b->nchgrps[ch] = channel_groups(b->chexpstr[ch], b->endmant[ch]);
    }
    if (b->cplinu && b->cplexpstr != 0) {
        b->cplabsexp = bits(4);
        // Strategies 1, 2 and 3 divide the span by 3, 6 and 12. The span is a multiple of 12, so
        // the division is exact; 216 bins give 72, 36 or 18 groups.
        b->ncplgrps = static_cast<uint16_t>((b->cplendmant - b->cplstrtmant) /
                                            (3 << (b->cplexpstr - 1)));
        bits_run(b->cplexps, b->ncplgrps, 7);
    }
    for (int ch = 0; ch < nfchans; ++ch) {
        if (b->chexpstr[ch] == 0)
            continue;
        // One 4-bit absolute exponent is followed by the 7-bit groups.
        b->exps[ch][0] = bits(4);
        bits_run(b->exps[ch] + 1, b->nchgrps[ch], 7);
        b->gainrng[ch] = bits(2);
    }
    // The LFE channel always has exactly two groups after its absolute exponent.
    if (bsi->lfeon && b->lfeexpstr) {
        b->lfeexps[0] = bits(4);
        b->lfeexps[1] = bits(7);
        b->lfeexps[2] = bits(7);
    }
    if ((b->baie = bits(1))) {
        b->sdcycod = bits(2);
        b->fdcycod = bits(2);
        b->sgaincod = bits(2);
        b->dbpbcod = bits(2);
        b->floorcod = bits(3);
    }
    if ((b->snroffste = bits(1))) {
        b->csnroffst = bits(6);
        if (b->cplinu) {
            b->cplfsnroffst = bits(4);
            b->cplfgaincod = bits(3);
        }
        for (int ch = 0; ch < nfchans; ++ch) {
            b->fsnroffst[ch] = bits(4);
            b->fgaincod[ch] = bits(3);
        }
        if (bsi->lfeon) {
            b->lfefsnroffst = bits(4);
            b->lfefgaincod = bits(3);
        }
    }
    if (b->cplinu && (b->cplleake = bits(1))) {
        b->cplfleak = bits(3);
        b->cplsleak = bits(3);
    }
    // The position is taken before the flag, so it marks where the delta-allocation fields begin.
    g_ac3.frame.deltbaie_position = g_ac3.frame.bit_position;
    if ((b->deltbaie = bits(1))) {
        if (b->cplinu)
            b->cpldeltbae = bits(2);
        for (int ch = 0; ch < nfchans; ++ch)
            b->deltbae[ch] = bits(2);
        // Only value 1 carries new segments; other values read nothing here.
        if (b->cplinu && b->cpldeltbae == 1)
            read_delta_segments(&b->cpldeltnseg, b->cpldeltoffst, b->cpldeltlen, b->cpldeltba);
        for (int ch = 0; ch < nfchans; ++ch) {
            if (b->deltbae[ch] == 1)
                read_delta_segments(&b->deltnseg[ch], b->deltoffst[ch], b->deltlen[ch],
                                    b->deltba[ch]);
        }
    } else if (g_ac3.frame.block == 0) {
        // Delta allocation never carries into a new frame: without new
        // information in block 0 there is none (A/52 5.4.3.47). Otherwise
        // one misread block would skew every later frame.
        b->cpldeltbae = 2;
        // Value 2 is set for all five channels, not only the first nfchans.
        for (int ch = 0; ch < 5; ++ch)
            b->deltbae[ch] = 2;
    }
    // This is taken before the skip flag, so it marks where the skip field begins.
    g_ac3.frame.skiple_position = g_ac3.frame.bit_position;
    if ((b->skiple = bits(1))) {
        b->skipl = bits(9);
        // skipl counts bytes (up to 511), so it is converted to bits here.
        ac3_skip_bits(b->skipl * 8u);
    }
}
