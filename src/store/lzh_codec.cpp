#include "store/lzh_codec.h"

#include "platform/errors.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int N = 4096;
constexpr int F = 60;
constexpr int THRESHOLD = 2;
constexpr int NIL = N;
constexpr int N_CHAR = 256 - THRESHOLD + F;
constexpr int T = N_CHAR * 2 - 1;
constexpr int R = T - 1;
constexpr unsigned MAX_FREQ = 0x8000;
// Extra bytes after the window so that word-wise comparisons may read past its end.
constexpr int WindowPad = 16;

// Position-high prefix code (value -> length, left-aligned 8-bit code) and its decoding
// tables, derived from the code lengths once.
struct PositionCode {
    uint8_t len[64];
    uint8_t code[64];
    uint8_t dcode[256];
    uint8_t dlen[256];
    PositionCode()
    {
        unsigned c = 0;
        for (int v = 0; v < 64; ++v) {
            const int l = v == 0 ? 3 : v < 4 ? 4 : v < 12 ? 5 : v < 24 ? 6 : v < 48 ? 7 : 8;
            len[v] = uint8_t(l);
            code[v] = uint8_t(c);
            for (unsigned b = c; b < c + (1u << (8 - l)); ++b) {
                dcode[b] = uint8_t(v);
                dlen[b] = uint8_t(l);
            }
            c += 1u << (8 - l);
        }
    }
};
const PositionCode& positionCode()
{
    static const PositionCode pc;
    return pc;
}

// The adaptive Huffman tree shared by both directions. Entries are 32-bit (the decoder ran
// a little faster so than with 16-bit ones; the tables fit in L1 either way).
using Freq = uint32_t;
using Node = int32_t;
struct Huffman {
    Freq freq[T + 1];
    Node son[T];
    Node prnt[T + N_CHAR];

    void start()
    {
        for (int i = 0; i < N_CHAR; ++i) {
            freq[i] = 1;
            son[i] = Node(i + T);
            prnt[i + T] = Node(i);
        }
        for (int i = 0, j = N_CHAR; j <= R; i += 2, ++j) {
            freq[j] = Freq(freq[i] + freq[i + 1]);
            son[j] = Node(i);
            prnt[i] = prnt[i + 1] = Node(j);
        }
        freq[T] = 0xFFFF;
        prnt[R] = 0;
    }

    void rebuild()
    {
        int j = 0;
        for (int i = 0; i < T; ++i) {
            if (son[i] >= T) {
                freq[j] = Freq((freq[i] + 1) / 2);
                son[j] = son[i];
                ++j;
            }
        }
        for (int i = 0, jj = N_CHAR; jj < T; i += 2, ++jj) {
            const unsigned f = unsigned(freq[i]) + freq[i + 1];
            int k = jj - 1;
            while (f < freq[k])
                --k;
            ++k;
            const int count = jj - k;
            std::memmove(&freq[k + 1], &freq[k], size_t(count) * sizeof(freq[0]));
            freq[k] = Freq(f);
            std::memmove(&son[k + 1], &son[k], size_t(count) * sizeof(son[0]));
            son[k] = Node(i);
        }
        for (int i = 0; i < T; ++i) {
            const int k = son[i];
            if (k >= T)
                prnt[k] = Node(i);
            else
                prnt[k] = prnt[k + 1] = Node(i);
        }
    }

    // update() for a symbol whose leaf-to-root path is known: the levels before the first
    // swap need no walk through prnt[].
    void updateAlong(int c, const int* path, int depth)
    {
        if (freq[R] == MAX_FREQ) {
            update(c);
            return;
        }
        for (int j = 0; j < depth; ++j) {
            const int at = path[j];
            const unsigned k = ++freq[at];
            if (k > freq[at + 1]) {
                // The path ends here: the rest of the update walks the tree as it now is.
                int n = exchange(at, k);
                while ((n = prnt[n]) != 0) {
                    const unsigned kk = ++freq[n];
                    if (kk > freq[n + 1])
                        n = exchange(n, kk);
                }
                return;
            }
        }
    }

    // Gives the node at c, whose frequency just became k (now above its right neighbour's),
    // its place after the last node of lower frequency, swapping it with the node there;
    // returns that place.
    int exchange(int c, unsigned k)
    {
        const int l = lastBelow(c + 1, k);
        freq[c] = freq[l];
        freq[l] = Freq(k);
        const int i = son[c];
        prnt[i] = Node(l);
        if (i < T)
            prnt[i + 1] = Node(l);
        const int j = son[l];
        son[l] = Node(i);
        prnt[j] = Node(c);
        if (j < T)
            prnt[j + 1] = Node(c);
        son[c] = Node(j);
        return l;
    }

    // The last node from `l` on whose frequency is below k (freq[l] is). The frequencies are
    // sorted (freq[T] bounds them), and runs of equal ones are long in a young tree: gallop,
    // then bisect.
    int lastBelow(int l, unsigned k) const
    {
        int lo = l, hi = l + 1, step = 1;
        while (hi < T && k > freq[hi]) {
            lo = hi;
            step <<= 1;
            hi = std::min(lo + step, T);
        }
        while (hi - lo > 1) {
            const int m = (lo + hi) / 2;
            const bool below = k > freq[m];
            lo = below ? m : lo;
            hi = below ? hi : m;
        }
        return lo;
    }

    // Nodes whose children a decoding table depends on (see Decoder); set by the decoder.
    uint8_t watched[T] = {};
    bool watchedChanged = false;

    template <bool Watch = false>
    void update(int c) { updateAt<Watch>(c, prnt[c + T]); }

    // update() for the symbol `c` whose leaf is known to be at `leaf` (prnt[c + T]).
    template <bool Watch = false>
    void updateAt(int c, int leaf)
    {
        if (freq[R] == MAX_FREQ) {
            rebuild();
            if constexpr (Watch)
                watchedChanged = true;
            leaf = prnt[c + T];
        }
        c = leaf;
        do {
            const unsigned k = ++freq[c];
            int l = c + 1;
            if (k > freq[l]) {
                l = exchange(c, k);
                if constexpr (Watch)
                    watchedChanged |= (watched[c] | watched[l]) != 0;
                c = l;
            }
        } while ((c = prnt[c]) != 0);
    }
};

// Bit output exactly as the format's 16-bit put buffer behaves, into a growing byte array.
class BitWriter {
public:
    explicit BitWriter(qsizetype reserve) : m_out(std::max<qsizetype>(reserve, 64), Qt::Uninitialized) {}
    void put(int l, unsigned c)
    {
        m_buf = uint16_t(m_buf | (c >> m_len));
        m_len += l;
        if (m_len >= 8) {
            if (m_at + 2 > m_out.size()) [[unlikely]]
                m_out.resize(m_out.size() * 2);
            char* out = m_out.data() + m_at;
            out[0] = char(m_buf >> 8);
            ++m_at;
            m_len -= 8;
            if (m_len >= 8) {
                out[1] = char(m_buf & 0xFF);
                ++m_at;
                m_len -= 8;
                m_buf = uint16_t(c << (l - m_len));
            } else {
                m_buf = uint16_t(m_buf << 8);
            }
        }
    }
    QByteArray finish()
    {
        m_out.resize(m_at);
        if (m_len != 0)
            m_out.push_back(char(m_buf >> 8));
        return std::move(m_out);
    }

private:
    QByteArray m_out; // written up to m_at, grown by doubling
    qsizetype m_at = 0;
    uint16_t m_buf = 0;
    int m_len = 0;
};

// Bit input: bits taken in order, most significant first; past the end every bit is zero.
// The bits wait left-aligned in a 64-bit buffer; callers make sure enough are there (`need`)
// and then take them without further checks.
class BitReader {
public:
    BitReader(const uint8_t* data, qsizetype size) : m_begin(data), m_p(data), m_end(data + size) {}
    // At least `n` (at most 56) bits in the buffer afterwards.
    void need(int n)
    {
        if (m_count < n)
            refill();
    }
    unsigned peek(int n) const { return unsigned(m_buf >> (64 - n)); }
    void skip(int n)
    {
        m_buf <<= n;
        m_count -= n;
    }
    // The top bit, without consuming it (0 or 1).
    unsigned top() const { return unsigned(m_buf >> 63); }
    int available() const { return m_count; }
    // Bits taken so far, counting the zero bits past the end.
    qint64 consumed() const { return (qint64(m_p - m_begin) + m_overrun) * 8 - m_count; }
    void refill()
    {
        if (m_end - m_p >= 8) {
            uint64_t w;
            std::memcpy(&w, m_p, 8);
            if constexpr (std::endian::native == std::endian::little)
                w = __builtin_bswap64(w);
            // Whole bytes that fit; the bits of a byte only partly added come again next time
            // at the same place, so or-ing them twice changes nothing.
            m_buf |= w >> m_count;
            const int bytes = (63 - m_count) >> 3;
            m_p += bytes;
            m_count += bytes * 8;
            return;
        }
        while (m_count <= 56) {
            uint64_t b = 0;
            if (m_p < m_end)
                b = *m_p++;
            else
                ++m_overrun;
            m_buf |= b << (56 - m_count);
            m_count += 8;
        }
    }

private:
    const uint8_t* m_begin;
    const uint8_t* m_p;
    const uint8_t* m_end;
    uint64_t m_buf = 0;
    int m_count = 0;
    qsizetype m_overrun = 0;
};

template <typename Coder>
std::unique_ptr<Coder> allocateCoder();

struct Encoder {
    Huffman huff;
    uint8_t window[N + F - 1 + WindowPad];
    // A node of the match-search trees: bytes 1 to 4 of its string as one big-endian number
    // (most steps of a search are decided by them) and its children (0 left, 1 right). Eight
    // bytes a node keep the trees in the first-level cache.
    struct TreeNode {
        uint32_t head;
        uint16_t child[2];
    };
    TreeNode node[N + 257];
    uint16_t dad[N + 257];
    int matchPosition = 0;
    int matchLength = 0;

    uint32_t headAt(int r) const
    {
        uint32_t w;
        std::memcpy(&w, &window[r + 1], 4);
        if constexpr (std::endian::native == std::endian::little)
            w = __builtin_bswap32(w);
        return w;
    }

    // Number of equal bytes of key[] and other[] (at most F), the first five being equal; and
    // the sign of the first difference (0 when all F are equal).
    static int compareFrom5(const uint8_t* key, const uint8_t* other, int& cmp)
    {
        for (int i = 5; i < F; i += 8) {
            uint64_t x, y;
            std::memcpy(&x, key + i, 8);
            std::memcpy(&y, other + i, 8);
            if (x != y) {
                if constexpr (std::endian::native == std::endian::little) {
                    x = __builtin_bswap64(x);
                    y = __builtin_bswap64(y);
                }
                const int at = i + std::countl_zero(x ^ y) / 8;
                if (at >= F)
                    break;
                cmp = x > y ? 1 : -1;
                return at;
            }
        }
        cmp = 0;
        return F;
    }

    // A node as one 64-bit number (head in the low half, then the left and right child), so that
    // the walk below keeps it in a register and picks between two of them without a branch.
    uint64_t nodeBits(int p) const
    {
        const TreeNode& n = node[p];
        if constexpr (std::endian::native == std::endian::little && sizeof(TreeNode) == 8) {
            uint64_t v; // one load: the members lie in this order
            std::memcpy(&v, &n, 8);
            return v;
        } else {
            return uint64_t(n.head) | uint64_t(n.child[0]) << 32 | uint64_t(n.child[1]) << 48;
        }
    }
    static int childOf(uint64_t bits, int side) { return int(uint16_t(bits >> (32 + 16 * side))); }

    void insertNode(int r)
    {
        const uint8_t* key = &window[r];
        const uint32_t head = headAt(r);
        TreeNode& self = node[r];
        self.head = head;
        self.child[0] = self.child[1] = NIL;
        int p = N + 1 + key[0];
        int side = 1;
        int next = node[p].child[1];
        // The longest match wins, and among equally long ones the nearest: the best so far is
        // the largest of (length, N - 1 - position) taken as one number.
        int best = 0;
        // The walk is a chain of loads, each waiting for the comparison before it: both
        // children of the node at hand are loaded while it is compared (NIL names a node too),
        // so that each step waits for one load instead of two.
        uint64_t at = nodeBits(next);
        bool same = false;
        while (next != NIL) {
            p = next;
            const uint64_t left = nodeBits(childOf(at, 0));
            const uint64_t right = nodeBits(childOf(at, 1));
            const uint32_t other = uint32_t(at);
            int i;
            if (head != other) [[likely]] {
                i = 1 + std::countl_zero(head ^ other) / 8;
                side = head > other;
            } else {
                int cmp;
                i = compareFrom5(key, &window[p], cmp);
                if (i == F) {
                    same = true;
                    break;
                }
                side = cmp > 0;
            }
            const int pos = ((r - p) & (N - 1)) - 1;
            const int candidate = i > THRESHOLD ? (i << 12) | (N - 1 - pos) : 0;
            best = std::max(best, candidate);
            next = childOf(at, side);
            const uint64_t pick = uint64_t(0) - uint64_t(side);
            at = (left & ~pick) | (right & pick);
        }
        if (!same) {
            node[p].child[side] = uint16_t(r);
            dad[r] = uint16_t(p);
            matchLength = best >> 12;
            matchPosition = N - 1 - (best & (N - 1));
            return;
        }
        matchLength = F;
        matchPosition = ((r - p) & (N - 1)) - 1;
        // The same string again: the newer one takes the older one's place.
        dad[r] = dad[p];
        self.child[0] = node[p].child[0];
        self.child[1] = node[p].child[1];
        dad[self.child[0]] = uint16_t(r);
        dad[self.child[1]] = uint16_t(r);
        TreeNode& up = node[dad[p]];
        up.child[up.child[1] == p] = uint16_t(r);
        dad[p] = NIL;
    }

    // Compares the string at r (bytes 1 to 4 in `head`) with the one at p: the sign, 0 when
    // all F bytes are equal.
    int compareStrings(int r, uint32_t head, int p) const
    {
        const uint32_t other = node[p].head;
        if (head != other)
            return head > other ? 1 : -1;
        int cmp;
        compareFrom5(&window[r], &window[p], cmp);
        return cmp;
    }

    // Puts the string at r in its tree, as insertNode() would, when nobody needs the match it
    // would find: only the tree must come out the same, and a tree ordered on the strings has
    // one place for each new one (or one equal node for it to replace), however it is found.
    // The search starts at `near`, a node of the same tree whose string shares a long start
    // with r's, and climbs only as far as the range of a subtree holds r.
    void insertNear(int r, int near)
    {
        const uint32_t head = headAt(r);
        TreeNode& self = node[r];
        self.head = head;
        self.child[0] = self.child[1] = NIL;
        int cmp = compareStrings(r, head, near);
        if (cmp == 0)
            return replaceNode(r, near);
        // `bound` is the last node known to lie on r's side: r's place is in the subtree on
        // its side as soon as an ancestor beyond r closes the range.
        const int side = cmp > 0;
        int bound = near;
        int from = near;
        int up = dad[near];
        while (up <= N) {
            if (node[up].child[side] != from) { // r's side of `up`'s subtree: `up` is beyond `from`
                const int c = compareStrings(r, head, up);
                if (c == 0)
                    return replaceNode(r, up);
                if ((c > 0) != bool(side))
                    break;
                bound = up;
            }
            from = up;
            up = dad[up];
        }
        int p = bound;
        int dir = side;
        for (;;) {
            const int next = node[p].child[dir];
            if (next == NIL) {
                node[p].child[dir] = uint16_t(r);
                dad[r] = uint16_t(p);
                return;
            }
            p = next;
            const int c = compareStrings(r, head, p);
            if (c == 0)
                return replaceNode(r, p);
            dir = c > 0;
        }
    }

    // r takes the place of p, whose string is the same.
    void replaceNode(int r, int p)
    {
        dad[r] = dad[p];
        node[r].child[0] = node[p].child[0];
        node[r].child[1] = node[p].child[1];
        dad[node[r].child[0]] = uint16_t(r);
        dad[node[r].child[1]] = uint16_t(r);
        TreeNode& up = node[dad[p]];
        up.child[up.child[1] == p] = uint16_t(r);
        dad[p] = NIL;
    }

    void deleteNode(int p)
    {
        if (dad[p] == NIL)
            return;
        int q;
        TreeNode& n = node[p];
        if (n.child[1] == NIL) {
            q = n.child[0];
        } else if (n.child[0] == NIL) {
            q = n.child[1];
        } else {
            q = n.child[0];
            if (node[q].child[1] != NIL) {
                do {
                    q = node[q].child[1];
                } while (node[q].child[1] != NIL);
                node[dad[q]].child[1] = node[q].child[0];
                dad[node[q].child[0]] = dad[q];
                node[q].child[0] = n.child[0];
                dad[n.child[0]] = uint16_t(q);
            }
            node[q].child[1] = n.child[1];
            dad[n.child[1]] = uint16_t(q);
        }
        dad[q] = dad[p];
        TreeNode& up = node[dad[p]];
        up.child[up.child[1] == p] = uint16_t(q);
        dad[p] = NIL;
    }

    void encodeChar(BitWriter& out, int c)
    {
        // The code is the path from the leaf up; the update then walks the same path, at least
        // until a node changes place, and can take it from here instead of from the tree.
        int path[T];
        int depth = 0;
        unsigned code = 0;
        int k = huff.prnt[c + T];
        do {
            path[depth++] = k;
            code = (code >> 1) | ((unsigned(k) & 1u) << 15);
        } while ((k = huff.prnt[k]) != R);
        out.put(depth, code);
        path[depth++] = R;
        huff.updateAlong(c, path, depth);
    }

    void encodePosition(BitWriter& out, unsigned c)
    {
        const PositionCode& pc = positionCode();
        const unsigned i = c >> 6;
        out.put(pc.len[i], unsigned(pc.code[i]) << 8);
        out.put(6, (c & 0x3F) << 10);
    }

    // Empty trees, and the window as the format starts it: N - F spaces before the first F
    // bytes of the input (zeros after them). Returns how many bytes of the input it took.
    int startWindow(const uint8_t* in, qsizetype size)
    {
        for (int i = N + 1; i <= N + 256; ++i)
            node[i].child[1] = NIL;
        for (int i = 0; i < N; ++i)
            dad[i] = NIL;
        // The search loads the children of NIL ahead (and never uses them): let them be NIL.
        node[NIL] = TreeNode{0, {NIL, NIL}};
        std::memset(window, 0, sizeof window);
        std::memset(window, ' ', size_t(N - F));
        int len = 0;
        for (; len < F && len < size; ++len)
            window[N - F + len] = in[len];
        return len;
    }

    // Takes the next input byte into the window in place of the oldest string, if there is
    // one left (at the end of the input the window only moves on).
    void takeByte(int s, const uint8_t* in, qsizetype& pos, qsizetype size)
    {
        deleteNode(s);
        if (pos < size) {
            const uint8_t c = in[pos++];
            window[s] = c;
            if (s < F - 1)
                window[s + N] = c;
        }
    }

    // The symbols of the input: literal(byte) and match(length, position) in order. Finding
    // them needs only the window and the search trees; coding them only the Huffman tree.
    template <typename Sink>
    void parse(const uint8_t* in, qsizetype size, Sink& sink)
    {
        int len = startWindow(in, size);
        qsizetype pos = len;
        int s = 0;
        int r = N - F;
        for (int i = 1; i <= F; ++i)
            insertNode(r - i);
        insertNode(r);
        do {
            if (matchLength > len)
                matchLength = len;
            if (matchLength <= THRESHOLD) {
                matchLength = 1;
                sink.literal(window[r]);
            } else {
                sink.match(matchLength, matchPosition);
            }
            const int last = matchLength;
            // The string the match copies: its successors are the nearest neighbours of the
            // strings inserted next (see insertNear).
            const int source = last > 1 ? ((r - matchPosition - 1) & (N - 1)) : -1;
            int i = 0;
            for (; i < last && pos < size; ++i) {
                takeByte(s, in, pos, size);
                s = (s + 1) & (N - 1);
                r = (r + 1) & (N - 1);
                const int near = (source + i + 1) & (N - 1);
                if (i + 1 < last && source >= 0 && dad[near] != NIL && near != r)
                    insertNear(r, near);
                else
                    insertNode(r);
            }
            for (; i < last; ++i) {
                deleteNode(s);
                s = (s + 1) & (N - 1);
                r = (r + 1) & (N - 1);
                if (--len)
                    insertNode(r);
            }
        } while (len > 0);
    }

    // Codes each symbol as it is found.
    struct DirectSink {
        Encoder& e;
        BitWriter& out;
        void literal(int c) { e.encodeChar(out, c); }
        void match(int length, int position)
        {
            e.encodeChar(out, 255 - THRESHOLD + length);
            e.encodePosition(out, unsigned(position));
        }
    };

    QByteArray run(const uint8_t* in, qsizetype size)
    {
        if (size == 0)
            return QByteArray();
        huff.start();
        if (size >= PipelineFrom)
            return mostlyMatches(in, size) ? runPartitioned(in, size) : runPipelined(in, size);
        BitWriter out(size / 2 + 64);
        DirectSink sink{*this, out};
        parse(in, size, sink);
        return out.finish();
    }

    // Whether the start of the input parses into fewer symbols than half its bytes. Then the
    // search is nearly all the work and two threads share it (runPartitioned); otherwise coding
    // the many symbols costs as much as finding them, and one thread does each (runPipelined).
    bool mostlyMatches(const uint8_t* in, qsizetype size)
    {
        struct Count {
            qsizetype symbols = 0;
            void literal(int) { ++symbols; }
            void match(int, int) { ++symbols; }
        } count;
        const qsizetype sample = std::min<qsizetype>(size, 32 * 1024);
        parse(in, sample, count);
        return count.symbols * 2 < sample;
    }

    // ---- Two searchers ----------------------------------------------------------------------
    // A string lives in the search tree of its first byte, and every position of the input is
    // deleted and inserted in the same order whatever symbols the parse picks (the last one
    // only is never inserted). So the trees can be kept by two threads, each owning the trees
    // of some first bytes and searching at every position it owns, in exactly the state the
    // single search would have then; this thread reads the match at each symbol's start and
    // codes it.
    static constexpr qsizetype RingSize = 1 << 16;   // matches in flight
    static constexpr qsizetype Batch = 1024;          // positions between two progress reports
    struct Shared {
        const uint8_t* in;
        qsizetype size;
        std::array<uint8_t, 256> owner;
        std::vector<uint32_t> ring = std::vector<uint32_t>(RingSize); // length << 12 | position
        std::atomic<qsizetype> searched[2] = {0, 0}; // positions below are in the ring
        std::atomic<qsizetype> used{0};             // positions below are read
        std::atomic<bool> stop{false};
    };

    // Waits until `value` is above `least` or the run stops.
    static void waitAbove(std::atomic<qsizetype>& value, qsizetype least, const std::atomic<bool>& stop)
    {
        qsizetype v;
        while ((v = value.load(std::memory_order_acquire)) <= least && !stop.load(std::memory_order_acquire))
            value.wait(v, std::memory_order_acquire);
    }

    // One searcher: replays every step of parse() on its own window and trees.
    void search(Shared& sh, int me)
    {
        const uint8_t* in = sh.in;
        const qsizetype size = sh.size;
        qsizetype pos = startWindow(in, size);
        int s = 0;
        int r = N - F;
        for (int i = 1; i <= F; ++i)
            if (sh.owner[window[r - i]] == me)
                insertNode(r - i);
        auto publish = [&](qsizetype t) {
            sh.searched[me].store(t, std::memory_order_release);
            sh.searched[me].notify_all();
        };
        for (qsizetype t = 0; t < size; ++t) {
            if (t > 0) {
                takeByte(s, in, pos, size);
                s = (s + 1) & (N - 1);
                r = (r + 1) & (N - 1);
            }
            if ((t & (Batch - 1)) == 0) {
                publish(t);
                // The ring holds RingSize matches: wait for the reader to leave room.
                waitAbove(sh.used, t + Batch - RingSize - 1, sh.stop);
                if (sh.stop.load(std::memory_order_relaxed))
                    return;
            }
            if (sh.owner[window[r]] == me) {
                insertNode(r);
                sh.ring[size_t(t & (RingSize - 1))] = uint32_t(matchLength) << 12 | uint32_t(matchPosition);
            }
        }
        publish(size);
    }

    QByteArray runPartitioned(const uint8_t* in, qsizetype size)
    {
        std::unique_ptr<Encoder> searcher[2] = {allocateCoder<Encoder>(), allocateCoder<Encoder>()};
        Shared sh;
        sh.in = in;
        sh.size = size;
        // The first bytes go to the searchers most frequent first, each to the one with fewer
        // positions so far.
        std::array<qsizetype, 256> count{};
        for (qsizetype i = 0; i < size; ++i)
            ++count[in[i]];
        std::array<int, 256> bytes;
        for (int b = 0; b < 256; ++b)
            bytes[size_t(b)] = b;
        std::stable_sort(bytes.begin(), bytes.end(),
                         [&count](int a, int b) { return count[size_t(a)] > count[size_t(b)]; });
        qsizetype share[2] = {0, 0};
        for (const int b : bytes) {
            const int k = share[1] < share[0];
            sh.owner[size_t(b)] = uint8_t(k);
            share[k] += count[size_t(b)];
        }
        std::thread threads[2];
        auto finish = [&sh, &threads] {
            sh.stop.store(true, std::memory_order_release);
            sh.used.notify_all();
            for (std::thread& t : threads)
                if (t.joinable())
                    t.join();
        };
        QByteArray code;
        try {
            for (int k = 0; k < 2; ++k)
                threads[k] = std::thread([&sh, &searcher, k] { searcher[k]->search(sh, k); });
            BitWriter out(size / 2 + 64);
            qsizetype t = 0;
            int len = int(std::min<qsizetype>(F, size));
            qsizetype known[2] = {0, 0}; // positions below are searched, as far as this thread knows
            while (len > 0) {
                const int k = sh.owner[in[t]];
                if (t >= known[k]) {
                    waitAbove(sh.searched[k], t, sh.stop);
                    known[k] = sh.searched[k].load(std::memory_order_acquire);
                }
                const uint32_t m = sh.ring[size_t(t & (RingSize - 1))];
                const int length = std::min(int(m >> 12), len);
                int last = 1;
                if (length <= THRESHOLD) {
                    encodeChar(out, in[t]);
                } else {
                    encodeChar(out, 255 - THRESHOLD + length);
                    encodePosition(out, m & (N - 1));
                    last = length;
                }
                const qsizetype before = t;
                t += last;
                // Near the end of the input the lookahead shrinks with it.
                len = int(std::min<qsizetype>(F, size - t));
                if (t / Batch != before / Batch) {
                    sh.used.store(t, std::memory_order_release);
                    sh.used.notify_all();
                }
            }
            code = out.finish();
        } catch (...) {
            finish();
            throw;
        }
        finish();
        return code;
    }

    // A large input is parsed on this thread while a second one codes the symbols found so
    // far: the two halves share nothing but the symbols, handed over in blocks.
    static constexpr qsizetype PipelineFrom = 256 * 1024;
    static constexpr size_t BlockSymbols = 32 * 1024;
    struct Handover {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<std::vector<uint32_t>> blocks;
        // Blocks the coder has finished with, for the parser to fill again: memory already
        // touched, where fresh memory would cost a page fault every thousand symbols.
        std::vector<std::vector<uint32_t>> spare;
        bool done = false;
    };
    // Written for every symbol by the parsing thread: a cache line of its own.
    struct alignas(64) QueueSink {
        Handover& h;
        std::vector<uint32_t> block;
        // A symbol and its position in one number: symbol << 12 | position.
        void literal(int c) { push(uint32_t(c) << 12); }
        void match(int length, int position) { push(uint32_t(255 - THRESHOLD + length) << 12 | uint32_t(position)); }
        void push(uint32_t symbol)
        {
            block.push_back(symbol);
            if (block.size() == BlockSymbols)
                flush(false);
        }
        void flush(bool last)
        {
            std::vector<uint32_t> next;
            {
                std::unique_lock lock(h.mutex);
                if (!block.empty())
                    h.blocks.push_back(std::move(block));
                h.done = last;
                if (!h.spare.empty()) {
                    next = std::move(h.spare.back());
                    h.spare.pop_back();
                }
            }
            h.ready.notify_one();
            block = std::move(next);
            block.clear();
            block.reserve(BlockSymbols);
        }
    };

    QByteArray runPipelined(const uint8_t* in, qsizetype size)
    {
        Handover h;
        QByteArray code;
        std::exception_ptr failure;
        // The coder writes its output for every symbol: it keeps it on its own stack, away from
        // what the parsing thread writes as often.
        std::thread coder([this, &h, &code, &failure, size] {
            try {
                BitWriter out(size / 2 + 64);
                for (;;) {
                    std::vector<uint32_t> block;
                    {
                        std::unique_lock lock(h.mutex);
                        h.ready.wait(lock, [&h] { return h.done || !h.blocks.empty(); });
                        if (h.blocks.empty())
                            break;
                        block = std::move(h.blocks.front());
                        h.blocks.pop_front();
                    }
                    for (const uint32_t symbol : block) {
                        const int c = int(symbol >> 12);
                        encodeChar(out, c);
                        if (c >= 256)
                            encodePosition(out, symbol & (N - 1));
                    }
                    std::unique_lock lock(h.mutex);
                    h.spare.push_back(std::move(block));
                }
                code = out.finish();
            } catch (...) {
                failure = std::current_exception();
            }
        });
        try {
            QueueSink sink{h, {}};
            sink.block.reserve(BlockSymbols);
            parse(in, size, sink);
            sink.flush(true);
        } catch (...) {
            // Out of memory for the symbols: the coder is told to stop before this one leaves.
            {
                std::unique_lock lock(h.mutex);
                h.done = true;
            }
            h.ready.notify_one();
            coder.join();
            throw;
        }
        coder.join();
        if (failure)
            std::rethrow_exception(failure);
        return code;
    }
};

struct Decoder {
    Huffman huff;
    // The first TableBits bits of a code looked up at once: the children of the node they
    // lead to from the root (or the symbol, for a shorter code), that node's place, and how
    // many bits it took. The table follows the adaptive tree: it is rebuilt when an update
    // moved a node it went through.
    static constexpr int TableBits = 4;
    uint16_t tableNode[1 << TableBits];
    uint16_t tableLeaf[1 << TableBits];
    uint8_t tableLength[1 << TableBits];
    int16_t tableNodes[2 << TableBits];
    int tableNodeCount = 0;

    void fillTable(int node, int depth, unsigned prefix)
    {
        huff.watched[node] = 1;
        tableNodes[tableNodeCount++] = int16_t(node);
        const int s = huff.son[node];
        if (s >= T || depth == TableBits) {
            const unsigned from = prefix << (TableBits - depth);
            const unsigned n = 1u << (TableBits - depth);
            for (unsigned e = from; e < from + n; ++e) {
                tableNode[e] = uint16_t(s);
                tableLeaf[e] = uint16_t(node);
                tableLength[e] = uint8_t(depth);
            }
            return;
        }
        fillTable(s, depth + 1, prefix << 1);
        fillTable(s + 1, depth + 1, (prefix << 1) | 1);
    }

    // The starting tree and its table, copied from one built once: memo values are decoded
    // one by one, and building both each time would cost more than decoding a short value.
    void reset()
    {
        static const Decoder initial = [] {
            Decoder d;
            d.huff.start();
            d.buildTable();
            return d;
        }();
        *this = initial;
    }

    void buildTable()
    {
        for (int i = 0; i < tableNodeCount; ++i)
            huff.watched[tableNodes[i]] = 0;
        tableNodeCount = 0;
        fillTable(R, 0, 0);
        huff.watchedChanged = false;
    }

    QByteArray run(const uint8_t* code, qsizetype codeSize, qint64 expected,
                   std::vector<LzhCodec::Token>* trace = nullptr)
    {
        if (expected <= 0)
            return QByteArray();
        const PositionCode& pc = positionCode();
        // A symbol costs at least one bit and a match at least ten, so no valid code yields
        // more than 48 bytes per code byte: this bounds the buffer whatever the header says.
        const qint64 bound = (qint64(codeSize) + 8) * 48;
        const qint64 limit = std::min(expected, bound);
        // Room for a last match crossing `limit`, plus the slack of 8-byte copies.
        QByteArray result(qsizetype(limit + F + 8), Qt::Uninitialized);
        uint8_t* const out = reinterpret_cast<uint8_t*>(result.data());
        reset();
        BitReader in(code, codeSize);
        const qint64 stopBits = (qint64(codeSize) + 8) * 8;
        // The output itself is the sliding window: a match reaches back up to N bytes, and
        // before the start of the output it sees the initial window: N - F spaces right before
        // the first output byte, and F zero bytes before those.
        qint64 count = 0;
        while (count < limit) {
            // A code that needs more than 8 bytes of zero bits past its end is truncated: stop,
            // the caller sees the short result.
            if (in.consumed() > stopBits)
                break;
            in.need(32);
            if (huff.watchedChanged)
                buildTable();
            const unsigned head = in.peek(TableBits);
            int c = tableNode[head];
            int leaf = tableLeaf[head];
            in.skip(tableLength[head]);
            while (c < T) {
                if (in.available() == 0)
                    in.refill();
                const unsigned b = in.top();
                in.skip(1);
                leaf = c + int(b);
                c = huff.son[leaf];
            }
            c -= T;
            // The walk ended at the leaf: no need to look its place up again.
            huff.updateAt<true>(c, leaf);
            if (c < 256) {
                if (trace)
                    trace->push_back({1, -1, c});
                out[count++] = uint8_t(c);
                continue;
            }
            in.need(14);
            const unsigned w = in.peek(14);
            const unsigned b = w >> 6;
            const int l = pc.dlen[b];
            const int p = int((unsigned(pc.dcode[b]) << 6) | ((w >> (8 - l)) & 0x3F));
            in.skip(l + 6);
            const int n = c - 255 + THRESHOLD;
            if (trace)
                trace->push_back({n, p, -1});
            const qint64 distance = p + 1;
            uint8_t* dst = out + count;
            if (distance <= count) {
                const uint8_t* src = dst - distance;
                if (distance >= 8) {
                    // Each 8-byte step reads bytes already written.
                    for (int k = 0; k < n; k += 8)
                        std::memcpy(dst + k, src + k, 8);
                } else {
                    for (int k = 0; k < n; ++k)
                        dst[k] = src[k];
                }
            } else {
                for (int k = 0; k < n; ++k) {
                    const qint64 s = count + k - distance;
                    dst[k] = s >= 0 ? out[s] : s >= -(N - F) ? uint8_t(' ') : uint8_t(0);
                }
            }
            count += n;
        }
        result.resize(qsizetype(count));
        return result;
    }
};

template <typename Coder>
std::unique_ptr<Coder> allocateCoder()
{
    std::unique_ptr<Coder> coder(new (std::nothrow) Coder);
    if (!coder)
        throw MedrovaError(QStringLiteral("LZH : Cannot get memory for dictionary tables"));
    return coder;
}

} // namespace

namespace LzhCodec {

QByteArray compress(const char* data, qsizetype size)
{
    auto coder = allocateCoder<Encoder>();
    return coder->run(reinterpret_cast<const uint8_t*>(data), size);
}

QByteArray compress(const QByteArray& plain) { return compress(plain.constData(), plain.size()); }

QByteArray expand(const char* code, qsizetype codeSize, qint64 expectedSize)
{
    auto coder = allocateCoder<Decoder>();
    return coder->run(reinterpret_cast<const uint8_t*>(code), codeSize, expectedSize);
}

std::vector<Token> tokens(const QByteArray& code, qint64 expectedSize)
{
    auto coder = allocateCoder<Decoder>();
    std::vector<Token> trace;
    coder->run(reinterpret_cast<const uint8_t*>(code.constData()), code.size(), expectedSize, &trace);
    return trace;
}

} // namespace LzhCodec
