#pragma once

#include <string>
#include <utility>
#include <vector>

class WhisperTokenizer;

// The pure steps of word timing: from the alignment heads' cross-attention to a path through (token, time)
// by dynamic time warping, the split of tokens into words, and the merge of punctuation into words.
class WhisperWordAligner
{
public:
    struct Timing
    {
        std::string word;
        std::vector<int> tokens;
        double start = 0;
        double end = 0;
        double probability = 0;
    };

    // headScores: per alignment head, [rows × scoreStride] scores before the softmax. Keeps the first
    // `columns` audio positions, normalises each head and position across the rows, smooths along time with
    // a median filter and averages the heads: [rows × columns].
    static std::vector<double> alignmentMatrix(const std::vector<std::vector<float>> &headScores, int rows,
                                               int scoreStride, int columns, int medianWidth);
    // Median over a sliding window along one row, reflected at both ends; rows of width ≤ width / 2 stay.
    static void medianFilter(float *row, int count, int width);
    // Cheapest monotone path through the cost matrix [rows × columns] from the top-left to the bottom-right
    // corner; the running costs are kept in single precision. Returns (row index, column index) per step.
    static std::pair<std::vector<int>, std::vector<int>> dynamicTimeWarp(const std::vector<double> &cost, int rows,
                                                                         int columns);
    // Tokens (ending in end-of-text) into words: first into pieces of valid UTF-8, then, unless the language
    // writes without spaces, pieces join the word before them unless they start a new one.
    static void splitWords(const WhisperTokenizer &tokenizer, int endOfText, const std::vector<int> &tokens,
                           bool onSpaces, std::vector<std::string> &words, std::vector<std::vector<int>> &wordTokens);
    static void mergePunctuations(std::vector<Timing> &timings, const std::string &prepended,
                                  const std::string &appended);
};
