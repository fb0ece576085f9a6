# Functions of the result tables of compare.sh and wine-vs-native.sh.

# The file name of a path.
function name(path,    n, parts) { n = split(path, parts, "/"); return parts[n] }

# The median of the numbers of times[key], a list separated by spaces.
function median(key,    n, i, j, t, v) {
  n = split(times[key], v, " ")
  for (i = 2; i <= n; ++i) { t = v[i]; for (j = i - 1; j >= 1 && v[j] > t; --j) v[j + 1] = v[j]; v[j + 1] = t }
  return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
