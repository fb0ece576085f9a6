# Property and keyword lookup tables, generated at build time.
