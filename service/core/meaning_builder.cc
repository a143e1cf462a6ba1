/*
 * Turns stanza co-occurrence counts into unit-length character vectors and groups unit vectors
 * into cluster centres. Cooccurrence keeps a dense vocab-by-vocab table filled only above the
 * diagonal. TrainCharVectors converts it to positive PMI in sparse rows and finds the leading
 * subspace with a seeded randomized range finder. It then resolves that subspace through a Jacobi
 * eigen decomposition of a small Gram matrix and weights each dimension. ClusterCentres runs
 * k-means on the unit sphere through NearestCentre, which ClassifyLines also calls to give a line
 * its topic.
 */
#include "service/core/meaning_builder.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "service/core/splitmix.h"

namespace cangtou::poemsvc {
namespace {

using Rng = SplitMix64;

// A dense row-major matrix of doubles.
struct Matrix {
  int rows = 0, cols = 0;
  std::vector<double> v;
  Matrix(int r, int c)
      : rows(r), cols(c), v(static_cast<std::size_t>(r) * static_cast<std::size_t>(c), 0.0) {}
  double& at(int r, int c) {
    return v[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) +
             static_cast<std::size_t>(c)];
  }
  double at(int r, int c) const {
    return v[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) +
             static_cast<std::size_t>(c)];
  }
  double* row(int r) {
    return v.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(cols);
  }
  const double* row(int r) const {
    return v.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(cols);
  }
};

// A sparse symmetric matrix by rows: the positive PMI entries.
struct SparseRows {
  // start has one entry more than there are rows: row a's entries are col and value from start[a]
  // up to start[a+1].
  std::vector<std::size_t> start;
  std::vector<int> col;
  std::vector<float> value;
};

SparseRows PositivePmi(const Cooccurrence& counts) {
  const int n = counts.vocab();
  std::vector<double> rowSum(static_cast<std::size_t>(n), 0.0);
  double total = 0;
  for (int a = 0; a < n; ++a) {
    // Count serves both orders from the upper half, so rowSum includes every pair a takes part in.
    for (int b = 0; b < n; ++b) rowSum[static_cast<std::size_t>(a)] += counts.Count(a, b);
    total += rowSum[static_cast<std::size_t>(a)];
  }
  // Context counts raised to 0.75, so that rare characters do not dominate.
  std::vector<double> context(static_cast<std::size_t>(n));
  double contextTotal = 0;
  for (int a = 0; a < n; ++a) {
    // A row sum of 16 gives a context weight of 8, and one of 10000 gives 1000, so frequent
    // characters weigh less as contexts than their raw counts.
    context[static_cast<std::size_t>(a)] = std::pow(rowSum[static_cast<std::size_t>(a)], 0.75);
    contextTotal += context[static_cast<std::size_t>(a)];
  }
  SparseRows m;
  m.start.push_back(0);
  for (int a = 0; a < n; ++a) {
    for (int b = 0; b < n; ++b) {
      const double c = counts.Count(a, b);
      if (c == 0 || rowSum[static_cast<std::size_t>(a)] == 0) continue;
      const double pmi =
          std::log(c * contextTotal /
                   (rowSum[static_cast<std::size_t>(a)] * context[static_cast<std::size_t>(b)]));
      // Only pairs seen more often than the weights predict survive; zero and negative PMI are not
      // stored.
      if (pmi <= 0) continue;
      m.col.push_back(b);
      m.value.push_back(static_cast<float>(pmi));
    }
    m.start.push_back(m.col.size());
  }
  (void)total;
  return m;
}

// out = m * q (q: n x l).
Matrix Multiply(const SparseRows& m, const Matrix& q) {
  // Row a of out accumulates w times row col[k] of q for each stored entry. A row with no entries
  // stays zero.
  Matrix out(q.rows, q.cols);
  for (int a = 0; a < q.rows; ++a) {
    double* o = out.row(a);
    for (std::size_t k = m.start[static_cast<std::size_t>(a)];
         k < m.start[static_cast<std::size_t>(a) + 1]; ++k) {
      const double w = m.value[k];
      const double* r = q.row(m.col[k]);
      for (int c = 0; c < q.cols; ++c) o[c] += w * r[c];
    }
  }
  return out;
}

// Orthonormal columns by modified Gram-Schmidt.
void Orthonormalise(Matrix& y) {
  // Each column loses its projection on every earlier, already unit column, computed from the
  // current values. A column left with norm under 1e-12 becomes zero instead of being divided.
  for (int c = 0; c < y.cols; ++c) {
    for (int p = 0; p < c; ++p) {
      double dot = 0;
      for (int r = 0; r < y.rows; ++r) dot += y.at(r, c) * y.at(r, p);
      for (int r = 0; r < y.rows; ++r) y.at(r, c) -= dot * y.at(r, p);
    }
    double norm = 0;
    for (int r = 0; r < y.rows; ++r) norm += y.at(r, c) * y.at(r, c);
    norm = std::sqrt(norm);
    for (int r = 0; r < y.rows; ++r) y.at(r, c) = norm > 1e-12 ? y.at(r, c) / norm : 0.0;
  }
}

// Eigenvectors (columns of the result) and eigenvalues of a small symmetric
// matrix by cyclic Jacobi rotations.
Matrix SymmetricEigen(Matrix a, std::vector<double>& values) {
  const int n = a.rows;
  Matrix v(n, n);
  for (int i = 0; i < n; ++i) v.at(i, i) = 1;
  // At most 30 sweeps; the loop stops early once the squared off-diagonal sum drops below 1e-18.
  for (int sweep = 0; sweep < 30; ++sweep) {
    double off = 0;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) off += a.at(p, q) * a.at(p, q);
    if (off < 1e-18) break;
    for (int p = 0; p < n; ++p) {
      for (int q = p + 1; q < n; ++q) {
        if (std::abs(a.at(p, q)) < 1e-15) continue;
        const double theta = (a.at(q, q) - a.at(p, p)) / (2 * a.at(p, q));
        // The rotation chosen to zero a(p,q), with t the smaller root so the angle stays within 45
        // degrees.
        const double t =
            (theta >= 0 ? 1.0 : -1.0) / (std::abs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
        // Rotating columns and then rows applies the similarity transform. v collects the same
        // rotations, so its columns end as eigenvectors.
        for (int k = 0; k < n; ++k) {
          const double akp = a.at(k, p), akq = a.at(k, q);
          a.at(k, p) = c * akp - s * akq;
          a.at(k, q) = s * akp + c * akq;
        }
        for (int k = 0; k < n; ++k) {
          const double apk = a.at(p, k), aqk = a.at(q, k);
          a.at(p, k) = c * apk - s * aqk;
          a.at(q, k) = s * apk + c * aqk;
        }
        for (int k = 0; k < n; ++k) {
          const double vkp = v.at(k, p), vkq = v.at(k, q);
          v.at(k, p) = c * vkp - s * vkq;
          v.at(k, q) = s * vkp + c * vkq;
        }
      }
    }
  }
  values.resize(static_cast<std::size_t>(n));
  // The diagonal holds the eigenvalues in no particular order; the caller sorts them.
  for (int i = 0; i < n; ++i) values[static_cast<std::size_t>(i)] = a.at(i, i);
  return v;
}

void Normalise(float* row, int dimensions) {
  double norm = 0;
  for (int d = 0; d < dimensions; ++d) norm += static_cast<double>(row[d]) * row[d];
  norm = std::sqrt(norm);
  if (norm < 1e-12) return;
  for (int d = 0; d < dimensions; ++d) row[d] = static_cast<float>(row[d] / norm);
}

}  // namespace

Cooccurrence::Cooccurrence(int vocab)
    : vocab_(vocab),
      counts_(static_cast<std::size_t>(vocab) * static_cast<std::size_t>(vocab), 0) {}

// Each unordered pair in a document adds 1 once. With ids {3, 1, 7}, the cells (1,3), (3,7) and
// (1,7) each rise by one.
void Cooccurrence::AddDocument(std::span<const int> ids) {
  // Only the upper half is counted; Count reads it for both orders.
  for (std::size_t i = 0; i < ids.size(); ++i)
    for (std::size_t j = i + 1; j < ids.size(); ++j) {
      const auto [lo, hi] = std::minmax(ids[i], ids[j]);
      ++counts_[static_cast<std::size_t>(lo) * static_cast<std::size_t>(vocab_) +
                static_cast<std::size_t>(hi)];
    }
}

std::vector<float> TrainCharVectors(const Cooccurrence& counts, int dimensions,
                                    std::uint64_t seed) {
  const int n = counts.vocab();
  std::vector<float> out(static_cast<std::size_t>(n) * static_cast<std::size_t>(dimensions), 0.f);
  // An empty vocabulary returns an empty vector.
  if (n == 0) return out;
  const SparseRows m = PositivePmi(counts);
  // Randomized range finder with two power rounds (Halko, Martinsson and
  // Tropp), oversampled by 16 columns.
  const int width = std::min(n, dimensions + 16);
  Rng rng{seed};
  Matrix q(n, width);
  for (double& x : q.v) x = rng.Uniform() - 0.5;
  // Three multiplications in all, each followed by orthonormalising so the columns do not collapse
  // onto the top direction.
  for (int round = 0; round < 3; ++round) {
    q = Multiply(m, q);
    Orthonormalise(q);
  }
  // The matrix is symmetric: with z = m q, z^T z = q^T m^2 q, whose
  // eigenvectors turn q into the leading singular vectors.
  const Matrix z = Multiply(m, q);
  Matrix gram(width, width);
  // Only the upper half is computed and then mirrored.
  for (int a = 0; a < width; ++a)
    for (int b = a; b < width; ++b) {
      double dot = 0;
      for (int r = 0; r < n; ++r) dot += z.at(r, a) * z.at(r, b);
      gram.at(a, b) = gram.at(b, a) = dot;
    }
  std::vector<double> values;
  const Matrix w = SymmetricEigen(gram, values);
  std::vector<int> order(static_cast<std::size_t>(width));
  std::iota(order.begin(), order.end(), 0);
  // Eigenvalues are sorted largest first, so dimension 0 is the strongest.
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    return values[static_cast<std::size_t>(a)] > values[static_cast<std::size_t>(b)];
  });
  const int keep = std::min(dimensions, width);
  for (int r = 0; r < n; ++r) {
    float* row = out.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(dimensions);
    for (int d = 0; d < keep; ++d) {
      const int e = order[static_cast<std::size_t>(d)];
      // Singular value s = sqrt(eigenvalue); rows weighted by sqrt(s).
      const double weight = std::pow(std::max(values[static_cast<std::size_t>(e)], 0.0), 0.25);
      double u = 0;
      // u is row r of q times eigenvector e, the row's coordinate on that singular direction.
      for (int c = 0; c < width; ++c) u += q.at(r, c) * w.at(c, e);
      row[d] = static_cast<float>(u * weight);
    }
    // Each row ends unit length, so dot products between character vectors are cosines. Dimensions
    // beyond keep stay zero.
    Normalise(row, dimensions);
  }
  return out;
}

// centres holds packed rows of row.size() floats. The result is the first centre with the largest
// dot, or 0 when there are no centres.
int NearestCentre(std::span<const float> centres, std::span<const float> row) {
  const std::size_t d = row.size();
  int best = 0;
  float bestDot = -2;
  for (std::size_t c = 0; c * d < centres.size(); ++c) {
    float dot = 0;
    for (std::size_t k = 0; k < d; ++k) dot += centres[c * d + k] * row[k];
    if (dot > bestDot) {
      bestDot = dot;
      best = static_cast<int>(c);
    }
  }
  return best;
}

std::vector<float> ClusterCentres(std::span<const float> points, int dimensions, int count,
                                  int rounds, std::uint64_t seed) {
  const std::size_t d = static_cast<std::size_t>(dimensions);
  const std::size_t n = points.size() / d;
  std::vector<float> centres(static_cast<std::size_t>(count) * d, 0.f);
  if (n == 0) return centres;
  Rng rng{seed};
  for (int c = 0; c < count; ++c) {
    // Starting centres are random points drawn with replacement, so two topics can start from the
    // same point.
    const std::size_t p = static_cast<std::size_t>(rng.Next() % n);
    std::copy_n(points.data() + p * d, d, centres.data() + static_cast<std::size_t>(c) * d);
  }
  std::vector<double> sums(centres.size());
  std::vector<std::size_t> members(static_cast<std::size_t>(count));
  for (int round = 0; round < rounds; ++round) {
    std::fill(sums.begin(), sums.end(), 0.0);
    std::fill(members.begin(), members.end(), 0);
    for (std::size_t p = 0; p < n; ++p) {
      const auto row = points.subspan(p * d, d);
      const std::size_t c = static_cast<std::size_t>(NearestCentre(centres, row));
      ++members[c];
      for (std::size_t k = 0; k < d; ++k) sums[c * d + k] += row[k];
    }
    for (std::size_t c = 0; c < static_cast<std::size_t>(count); ++c) {
      float* centre = centres.data() + c * d;
      if (members[c] == 0) {  // an empty topic starts again from a random line
        std::copy_n(points.data() + static_cast<std::size_t>(rng.Next() % n) * d, d, centre);
        continue;
      }
      // A centre becomes the normalised sum of its members, so it stays unit length like the
      // points. A near-zero sum is left unscaled.
      for (std::size_t k = 0; k < d; ++k) centre[k] = static_cast<float>(sums[c * d + k]);
      Normalise(centre, dimensions);
    }
  }
  // The centres are returned after the last update, with no final assignment pass.
  return centres;
}

}  // namespace cangtou::poemsvc
