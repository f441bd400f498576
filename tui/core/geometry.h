// Points and rectangles in character cells. A rectangle is half-open:
// A is the top-left cell, B the cell just past the bottom-right one.
#pragma once

struct TPoint {
    int X = 0;
    int Y = 0;

    friend bool operator==(const TPoint&, const TPoint&) = default;
    TPoint& operator+=(const TPoint& o) { X += o.X; Y += o.Y; return *this; }
    TPoint& operator-=(const TPoint& o) { X -= o.X; Y -= o.Y; return *this; }
    friend TPoint operator+(TPoint a, const TPoint& b) { return a += b; }
    friend TPoint operator-(TPoint a, const TPoint& b) { return a -= b; }
};

struct TRect {
    TPoint A;
    TPoint B;

    TRect() = default;
    TRect(int ax, int ay, int bx, int by) : A{ax, ay}, B{bx, by} {}
    TRect(TPoint a, TPoint b) : A(a), B(b) {}

    friend bool operator==(const TRect&, const TRect&) = default;

    // Moves both corners by (dx, dy).
    TRect& Move(int dx, int dy) { A.X += dx; A.Y += dy; B.X += dx; B.Y += dy; return *this; }
    // Moves A by (-dx, -dy) and B by (dx, dy): positive values enlarge.
    TRect& Grow(int dx, int dy) { A.X -= dx; A.Y -= dy; B.X += dx; B.Y += dy; return *this; }
    // Cuts this rectangle down to the part shared with r (may become empty).
    TRect& Intersect(const TRect& r);
    // Enlarges this rectangle to cover r too.
    TRect& Union(const TRect& r);
    bool Contains(TPoint p) const { return p.X >= A.X && p.X < B.X && p.Y >= A.Y && p.Y < B.Y; }
    bool Empty() const { return A.X >= B.X || A.Y >= B.Y; }
    int Width() const { return B.X - A.X; }
    int Height() const { return B.Y - A.Y; }
};

inline TRect& TRect::Intersect(const TRect& r) {
    A.X = A.X > r.A.X ? A.X : r.A.X;
    A.Y = A.Y > r.A.Y ? A.Y : r.A.Y;
    B.X = B.X < r.B.X ? B.X : r.B.X;
    B.Y = B.Y < r.B.Y ? B.Y : r.B.Y;
    return *this;
}

inline TRect& TRect::Union(const TRect& r) {
    A.X = A.X < r.A.X ? A.X : r.A.X;
    A.Y = A.Y < r.A.Y ? A.Y : r.A.Y;
    B.X = B.X > r.B.X ? B.X : r.B.X;
    B.Y = B.Y > r.B.Y ? B.Y : r.B.Y;
    return *this;
}
