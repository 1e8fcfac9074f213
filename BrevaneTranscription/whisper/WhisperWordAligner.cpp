/*
 * Turns raw attention scores into the material for word timings through stateless steps that a
 * caller chains together. One pair of steps works on numbers: alignmentMatrix builds a row-major
 * token-by-time matrix, and dynamicTimeWarp walks a matrix of that shape. Since the walk looks for
 * low totals while strong attention gives high values, the matrix has to be negated before it can
 * serve as a cost. The other pair works on text: splitWords groups tokens into words, and
 * mergePunctuations folds marks into neighbouring entries once these are held as Timing values.
 */
#include "WhisperWordAligner.h"

#include "WhisperText.h"
#include "WhisperTokenizer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const std::string kPunctuation = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";

bool contains(const std::string &haystack, const std::string &needle)
{
    return haystack.find(needle) != std::string::npos;
}

bool startsWith(const std::string &text, const std::string &prefix)
{
    // compare() clamps the length to the text, so a text shorter than the prefix is simply unequal
    // and needs no size check.
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string &text, const std::string &suffix)
{
    // The size check comes first because the unsigned subtraction would wrap for a text shorter
    // than the suffix.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

std::vector<double> WhisperWordAligner::alignmentMatrix(const std::vector<std::vector<float>> &headScores, int rows,
                                                        int scoreStride, int columns, int medianWidth)
{
    const size_t cells = size_t(rows) * size_t(columns);
    std::vector<float> sum(cells, 0.0f);
    std::vector<float> weights(cells);
    for (const std::vector<float> &scores : headScores) {
        for (int r = 0; r < rows; ++r) {
            float *row = weights.data() + size_t(r) * size_t(columns);
            // Rows lie scoreStride apart in the source but are packed columns apart here, so
            // columns must not exceed scoreStride.
            std::copy_n(scores.data() + size_t(r) * size_t(scoreStride), columns, row);
            float maximum = -std::numeric_limits<float>::infinity();
            for (int c = 0; c < columns; ++c)
                maximum = std::max(maximum, row[c]);
            float total = 0;
            for (int c = 0; c < columns; ++c) {
                // Taking off the row's maximum leaves the softmax unchanged but keeps every
                // exponent at or below zero, so large scores cannot overflow: 1000 and 1000 become
                // 1 and 1, then 0.5 each.
                row[c] = std::exp(row[c] - maximum);
                total += row[c];
            }
            for (int c = 0; c < columns; ++c)
                row[c] /= total;
        }
        // Standardise each audio position across the tokens, with the population deviation.
        for (int c = 0; c < columns; ++c) {
            double mean = 0;
            for (int r = 0; r < rows; ++r)
                mean += weights[size_t(r) * size_t(columns) + size_t(c)];
            mean /= rows;
            double variance = 0;
            for (int r = 0; r < rows; ++r) {
                const double difference = weights[size_t(r) * size_t(columns) + size_t(c)] - mean;
                variance += difference * difference;
            }
            const float deviation = float(std::sqrt(variance / rows));
            for (int r = 0; r < rows; ++r) {
                float &value = weights[size_t(r) * size_t(columns) + size_t(c)];
                // For two tokens with weights 0.2 and 0.6 the mean is 0.4 and the deviation 0.2,
                // giving -1 and 1.
                value = (value - float(mean)) / deviation;
            }
        }
        for (int r = 0; r < rows; ++r)
            medianFilter(weights.data() + size_t(r) * size_t(columns), columns, medianWidth);
        for (size_t i = 0; i < cells; ++i)
            sum[i] += weights[i];
    }
    std::vector<double> matrix(cells);
    const float heads = float(headScores.size());
    for (size_t i = 0; i < cells; ++i)
        matrix[i] = double(sum[i] / heads);
    return matrix;
}

void WhisperWordAligner::medianFilter(float *row, int count, int width)
{
    const int pad = width / 2;
    // Reflection reads as far in as index pad, which a row this short does not have.
    if (count <= pad)
        return;
    std::vector<float> padded(static_cast<size_t>(count + 2 * pad));
    for (int i = 0; i < count + 2 * pad; ++i) {
        int source = i - pad;
        // Mirrors around the end samples without repeating them: with count 5 and pad 3, positions
        // -3, -2, -1 read 3, 2, 1, and positions 5, 6, 7 read 3, 2, 1 as well.
        if (source < 0)
            source = -source;
        if (source >= count)
            source = 2 * (count - 1) - source;
        padded[size_t(i)] = row[std::clamp(source, 0, count - 1)];
    }
    std::vector<float> window(static_cast<size_t>(width));
    for (int i = 0; i < count; ++i) {
        // Windows come from the padded copy, because row is overwritten as the loop advances and
        // smoothed values must not feed later medians.
        std::copy_n(padded.begin() + i, width, window.begin());
        // Only the element at pad has to be in its sorted place, so a full sort is not needed; for
        // an odd width that is the exact middle.
        std::nth_element(window.begin(), window.begin() + pad, window.end());
        row[i] = window[size_t(pad)];
    }
}

std::pair<std::vector<int>, std::vector<int>> WhisperWordAligner::dynamicTimeWarp(const std::vector<double> &cost,
                                                                                  int rows, int columns)
{
    // One extra row and column form a border, so cell (i, j) here stands for cost (i - 1, j - 1).
    const size_t stride = size_t(columns) + 1;
    std::vector<float> total((size_t(rows) + 1) * stride, std::numeric_limits<float>::infinity());
    std::vector<signed char> trace(total.size(), -1);
    // The origin is the only finite border cell, which makes finite-cost paths start in the
    // top-left corner.
    total[0] = 0;
    for (int j = 1; j <= columns; ++j)
        for (int i = 1; i <= rows; ++i) {
            const float c0 = total[size_t(i - 1) * stride + size_t(j - 1)];
            const float c1 = total[size_t(i - 1) * stride + size_t(j)];
            const float c2 = total[size_t(i) * stride + size_t(j - 1)];
            float chosen;
            signed char step;
            // A diagonal or row step must be strictly lower than both alternatives; everything
            // else, ties included, advances the column alone.
            if (c0 < c1 && c0 < c2) {
                chosen = c0;
                step = 0;
            } else if (c1 < c0 && c1 < c2) {
                chosen = c1;
                step = 1;
            } else {
                chosen = c2;
                step = 2;
            }
            total[size_t(i) * stride + size_t(j)]
                = float(cost[size_t(i - 1) * size_t(columns) + size_t(j - 1)] + double(chosen));
            trace[size_t(i) * stride + size_t(j)] = step;
        }
    // Border cells get a single way out, left along the top and up along the left side. A leftover
    // -1 in the left column would send the walk to a negative j.
    for (size_t j = 0; j < stride; ++j)
        trace[j] = 2;
    for (int i = 0; i <= rows; ++i)
        trace[size_t(i) * stride] = 1;
    std::vector<int> rowIndices, columnIndices;
    int i = rows, j = columns;
    while (i > 0 || j > 0) {
        // Recorded before stepping, and less one for the border. A purely diagonal 2 by 2 path
        // gives (1, 1), (0, 0), which the reversal below puts in time order.
        rowIndices.push_back(i - 1);
        columnIndices.push_back(j - 1);
        const signed char step = trace[size_t(i) * stride + size_t(j)];
        if (step == 0) {
            --i;
            --j;
        } else if (step == 1) {
            --i;
        } else {
            --j;
        }
    }
    std::reverse(rowIndices.begin(), rowIndices.end());
    std::reverse(columnIndices.begin(), columnIndices.end());
    return { rowIndices, columnIndices };
}

void WhisperWordAligner::splitWords(const WhisperTokenizer &tokenizer, int endOfText, const std::vector<int> &tokens,
                                    bool onSpaces, std::vector<std::string> &words,
                                    std::vector<std::vector<int>> &wordTokens)
{
    // Bytes are joined before decoding because one character may be spread over several tokens;
    // UTF-32 makes positions count code points.
    const auto decode = [&tokenizer](const std::vector<int> &part) {
        std::string bytes;
        for (const int token : part)
            bytes += tokenizer.tokenBytes(token);
        return WhisperText::toUtf32(WhisperTokenizer::decodeUtf8Replacing(bytes));
    };
    const std::u32string full = decode(tokens);
    std::vector<std::string> pieces;
    std::vector<std::vector<int>> pieceTokens;
    std::vector<int> current;
    size_t offset = 0;
    // A piece ends once its text is whole: no replacement character, or one that the text of all tokens
    // decoded together has at the same place (a byte that is invalid wherever it stands).
    for (const int token : tokens) {
        current.push_back(token);
        const std::u32string decoded = decode(current);
        // If the two bytes of "é" fall in separate tokens, the first alone decodes to a
        // replacement character where the full text has "é", so the piece waits for the second.
        const size_t replacement = decoded.find(U'\uFFFD');
        if (replacement == std::u32string::npos
            || (offset + replacement < full.size() && full[offset + replacement] == U'\uFFFD')) {
            pieces.push_back(WhisperText::toUtf8(decoded));
            pieceTokens.push_back(current);
            current.clear();
            // Keeps offset at the start of the next piece within full, which the comparison above
            // relies on.
            offset += decoded.size();
        }
    }
    words.clear();
    wordTokens.clear();
    if (!onSpaces) {
        words = pieces;
        wordTokens = pieceTokens;
        return;
    }
    for (size_t p = 0; p < pieces.size(); ++p) {
        const bool special = pieceTokens[p].front() >= endOfText;
        const bool withSpace = startsWith(pieces[p], " ");
        // Punctuation stands alone at this stage, so " Hel", "lo", "," becomes " Hello" and ",";
        // attaching it is left to mergePunctuations.
        const bool punctuation = contains(kPunctuation, WhisperText::strip(pieces[p]));
        // The first piece always opens a word, as there is no back() to extend yet.
        if (special || withSpace || punctuation || words.empty()) {
            words.push_back(pieces[p]);
            wordTokens.push_back(pieceTokens[p]);
        } else {
            words.back() += pieces[p];
            wordTokens.back().insert(wordTokens.back().end(), pieceTokens[p].begin(), pieceTokens[p].end());
        }
    }
}

void WhisperWordAligner::mergePunctuations(std::vector<Timing> &timings, const std::string &prepended,
                                           const std::string &appended)
{
    if (timings.empty())
        return;
    // Opening marks join the word after them, from the end backwards.
    long i = long(timings.size()) - 2, j = long(timings.size()) - 1;
    // The index is signed so that it can pass below zero; a single entry starts at -1 and skips
    // the loop.
    while (i >= 0) {
        Timing &previous = timings[size_t(i)];
        Timing &following = timings[size_t(j)];
        if (startsWith(previous.word, " ") && contains(prepended, WhisperText::strip(previous.word))) {
            // j stays on the receiving word while i moves on, so a run of opening marks gathers in
            // one word in its original order.
            following.word = previous.word + following.word;
            following.tokens.insert(following.tokens.begin(), previous.tokens.begin(), previous.tokens.end());
            // Emptied entries stay in the list and times are not merged, so callers must expect
            // timings with no word and no tokens.
            previous.word.clear();
            previous.tokens.clear();
        } else {
            j = i;
        }
        --i;
    }
    // Closing marks join the word before them, from the front.
    size_t p = 0, f = 1;
    while (f < timings.size()) {
        Timing &previous = timings[p];
        Timing &following = timings[f];
        // An entry emptied by the first pass matches too, as an empty string is found anywhere;
        // joining it adds nothing and p stays put, so "Hi", "," and a closing quote still end up
        // in one word.
        if (!endsWith(previous.word, " ") && contains(appended, following.word)) {
            previous.word += following.word;
            previous.tokens.insert(previous.tokens.end(), following.tokens.begin(), following.tokens.end());
            following.word.clear();
            following.tokens.clear();
        } else {
            p = f;
        }
        ++f;
    }
}
