// Meaning from the corpus alone, computed once when the index is built:
// character vectors from how often two characters stand in the same stanza
// (positive pointwise mutual information, reduced by a randomized truncated
// SVD), and topics as clusters of line vectors.
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace cangtou::poemsvc {

// Counts, for a vocabulary of ids 0..vocab-1, in how many documents each
// pair of ids stands together.
class Cooccurrence {
 public:
  explicit Cooccurrence(int vocab);
  // ids: the distinct ids of one document, in any order.
  void AddDocument(std::span<const int> ids);
  int vocab() const { return vocab_; }
  std::uint32_t Count(int a, int b) const {
    if (a > b) std::swap(a, b);
    return counts_[static_cast<std::size_t>(a) * static_cast<std::size_t>(vocab_) +
                   static_cast<std::size_t>(b)];
  }

 private:
  int vocab_;
  std::vector<std::uint32_t> counts_;  // vocab x vocab, the half above the diagonal
};

// vocab rows of `dimensions` floats, each of unit length (all zeros for an
// id that never stood beside another). Deterministic for a given seed.
[[nodiscard]] std::vector<float> TrainCharVectors(const Cooccurrence& counts, int dimensions,
                                                  std::uint64_t seed);

// Spherical k-means: `count` centres of unit length for the unit-length rows
// of `points` (dimensions floats each). Deterministic for a given seed.
[[nodiscard]] std::vector<float> ClusterCentres(std::span<const float> points, int dimensions,
                                                int count, int rounds, std::uint64_t seed);

// The centre nearest (largest dot product) to a row.
[[nodiscard]] int NearestCentre(std::span<const float> centres, std::span<const float> row);

}  // namespace cangtou::poemsvc
