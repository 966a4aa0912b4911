#!/usr/bin/env tclsh
# Draws every image the tool loads into imgs/ (run from anywhere: tclsh scripts/make-images.tcl).
# Plain Tcl, no display needed: shapes are rasterised with anti-aliased distance fields, PNG and
# ICO are written with Tcl's zlib, GIF with a small LZW encoder below.

set outDir [file join [file dirname [file dirname [file normalize [info script]]]] imgs]
file mkdir $outDir

# ---- shapes: each returns the distance from (x, y) to its edge, negative inside ----

proc segDist {x y x1 y1 x2 y2} {
    set dx [expr {$x2 - $x1}]; set dy [expr {$y2 - $y1}]
    set len2 [expr {$dx * $dx + $dy * $dy}]
    set t [expr {$len2 == 0 ? 0.0 : (($x - $x1) * $dx + ($y - $y1) * $dy) / double($len2)}]
    set t [expr {$t < 0 ? 0.0 : ($t > 1 ? 1.0 : $t)}]
    return [expr {hypot($x - ($x1 + $t * $dx), $y - ($y1 + $t * $dy))}]
}

# A stroke of width w along a segment.
proc line {x y x1 y1 x2 y2 w} { expr {[segDist $x $y $x1 $y1 $x2 $y2] - $w / 2.0} }

# A ring of radius r, stroke w, optionally only between angles a0 and a1 (degrees, 0 = right,
# counter-clockwise on screen).
proc ring {x y cx cy r w {a0 0} {a1 360}} {
    set dx [expr {$x - $cx}]; set dy [expr {$cy - $y}]
    set a [expr {atan2($dy, $dx) * 180 / 3.141592653589793}]
    if {$a < 0} { set a [expr {$a + 360}] }
    if {$a1 - $a0 >= 360 || ($a >= $a0 && $a <= $a1) || ($a + 360 >= $a0 && $a + 360 <= $a1)} {
        return [expr {abs(hypot($dx, $dy) - $r) - $w / 2.0}]
    }
    set pi 3.141592653589793
    set e0 [list [expr {$cx + $r * cos($a0 * $pi / 180)}] [expr {$cy - $r * sin($a0 * $pi / 180)}]]
    set e1 [list [expr {$cx + $r * cos($a1 * $pi / 180)}] [expr {$cy - $r * sin($a1 * $pi / 180)}]]
    set d0 [expr {hypot($x - [lindex $e0 0], $y - [lindex $e0 1])}]
    set d1 [expr {hypot($x - [lindex $e1 0], $y - [lindex $e1 1])}]
    return [expr {min($d0, $d1) - $w / 2.0}]
}

# A filled convex polygon (points clockwise or not): distance to the nearest edge, signed.
proc polygon {x y pts} {
    set n [expr {[llength $pts] / 2}]
    set d 1e9; set inside 0
    for {set i 0; set j [expr {$n - 1}]} {$i < $n} {set j $i; incr i} {
        set xi [lindex $pts [expr {2 * $i}]]; set yi [lindex $pts [expr {2 * $i + 1}]]
        set xj [lindex $pts [expr {2 * $j}]]; set yj [lindex $pts [expr {2 * $j + 1}]]
        set d [expr {min($d, [segDist $x $y $xi $yi $xj $yj])}]
        if {(($yi > $y) != ($yj > $y)) && ($x < ($xj - $xi) * ($y - $yi) / double($yj - $yi) + $xi)} {
            set inside [expr {!$inside}]
        }
    }
    return [expr {$inside ? -$d : $d}]
}

# A filled rounded rectangle.
proc rrect {x y x1 y1 x2 y2 r} {
    set cx [expr {min(max($x, $x1 + $r), $x2 - $r)}]
    set cy [expr {min(max($y, $y1 + $r), $y2 - $r)}]
    set d [expr {hypot($x - $cx, $y - $cy) - $r}]
    if {$x > $x1 + $r && $x < $x2 - $r && $y > $y1 && $y < $y2} { set d [expr {-min($y - $y1, $y2 - $y)}] }
    if {$y > $y1 + $r && $y < $y2 - $r && $x > $x1 && $x < $x2} { set d [expr {-min($x - $x1, $x2 - $x)}] }
    return $d
}

# ---- images: a canvas is a list of rows of {r g b a} (0..255) ----

proc blank {w h {rgba {0 0 0 0}}} {
    set row [lrepeat $w $rgba]
    return [lrepeat $h $row]
}

# Paints colour over img wherever the shape script (evaluated with x, y at the pixel centre)
# gives a negative distance; the edge is anti-aliased over one pixel.
proc paint {imgVar colour shape} {
    upvar 1 $imgVar img
    lassign $colour r g b
    set h [llength $img]; set w [llength [lindex $img 0]]
    for {set py 0} {$py < $h} {incr py} {
        set row [lindex $img $py]
        for {set px 0} {$px < $w} {incr px} {
            set x [expr {$px + 0.5}]; set y [expr {$py + 0.5}]
            set d [eval [string map [list %x $x %y $y] $shape]]
            set cover [expr {$d <= -0.5 ? 1.0 : ($d >= 0.5 ? 0.0 : 0.5 - $d)}]
            if {$cover <= 0} continue
            lassign [lindex $row $px] r0 g0 b0 a0
            set a1 [expr {$cover + $a0 / 255.0 * (1 - $cover)}]
            set k0 [expr {$a0 / 255.0 * (1 - $cover)}]
            lset row $px [list [expr {round(($r * $cover + $r0 * $k0) / $a1)}] \
                              [expr {round(($g * $cover + $g0 * $k0) / $a1)}] \
                              [expr {round(($b * $cover + $b0 * $k0) / $a1)}] [expr {round($a1 * 255)}]]
        }
        lset img $py $row
    }
}

# Union of shapes: the smallest distance.
proc union {args} {
    set d 1e9
    foreach s $args { set d [expr {min($d, $s)}] }
    return $d
}

# ---- writers ----

proc pngChunk {type data} {
    set crc [zlib crc32 $type$data]
    return [binary format Ia4 [string length $data] $type]$data[binary format I $crc]
}

proc pngData {img} {
    set h [llength $img]; set w [llength [lindex $img 0]]
    set raw ""
    foreach row $img {
        append raw \x00
        foreach px $row { append raw [binary format cucucucu {*}$px] }
    }
    set out "\x89PNG\r\n\x1a\n"
    append out [pngChunk IHDR [binary format IIcucucucucu $w $h 8 6 0 0 0]]
    append out [pngChunk IDAT [zlib compress $raw 9]]
    append out [pngChunk IEND ""]
    return $out
}

proc writeFile {name data} {
    set f [open [file join $::outDir $name] wb]
    puts -nonewline $f $data
    close $f
    puts "wrote imgs/$name"
}

# GIF89a with one colour on transparent (alpha >= 128 is opaque). LZW with 9-bit codes: a clear
# code every 254 codes keeps the table from growing, which any decoder accepts.
proc gifData {img colour} {
    set h [llength $img]; set w [llength [lindex $img 0]]
    set out "GIF89a"
    append out [binary format ssccc $w $h 0xF7 0 0]
    set table [binary format cucucu 0 0 0][binary format cucucu {*}$colour]
    append table [string repeat [binary format cucucu 0 0 0] 254]
    append out $table
    append out [binary format ccccscc 0x21 0xF9 4 0x01 0 0 0]   ;# index 0 transparent
    append out [binary format cssssc 0x2C 0 0 $w $h 0]
    set codes {256}
    set run 0
    foreach row $img {
        foreach px $row {
            lappend codes [expr {[lindex $px 3] >= 128 ? 1 : 0}]
            if {[incr run] == 254} { lappend codes 256; set run 0 }
        }
    }
    lappend codes 257
    set bits 0; set nbits 0; set bytes ""
    foreach c $codes {
        set bits [expr {$bits | ($c << $nbits)}]; incr nbits 9
        while {$nbits >= 8} {
            append bytes [binary format cu [expr {$bits & 0xFF}]]
            set bits [expr {$bits >> 8}]; incr nbits -8
        }
    }
    if {$nbits > 0} { append bytes [binary format cu [expr {$bits & 0xFF}]] }
    append out [binary format c 8]
    for {set i 0} {$i < [string length $bytes]} {incr i 255} {
        set block [string range $bytes $i [expr {$i + 254}]]
        append out [binary format cu [string length $block]]$block
    }
    append out \x00\x3B
    return $out
}

# ICO holding PNG images (one entry per size).
proc icoData {pngs sizes} {
    set n [llength $pngs]
    set out [binary format sss 0 1 $n]
    set offset [expr {6 + 16 * $n}]
    set body ""
    foreach png $pngs size $sizes {
        set len [string length $png]
        append out [binary format cucucucussii [expr {$size >= 256 ? 0 : $size}] [expr {$size >= 256 ? 0 : $size}] 0 0 1 32 $len $offset]
        append body $png
        incr offset $len
    }
    return $out$body
}

set white {255 255 255}
set blue {70 130 180}      ;# steelblue
set darkBlue {16 52 98}

# ---- arrows and the enter sign: white on transparent, 25 x 25 ----

set img [blank 25 25]
paint img $white {polygon %x %y {6 12.5 17.5 3.5 17.5 21.5}}
writeFile arrow_left_white_25x25.gif [gifData $img $white]

set img [blank 25 25]
paint img $white {polygon %x %y {19 12.5 7.5 3.5 7.5 21.5}}
writeFile arrow_right_white_25x25.gif [gifData $img $white]

set img [blank 25 25]
paint img $white {union [line %x %y 19 4 19 15 3] [line %x %y 10 15 19 15 3] [polygon %x %y {3.5 15 11 9 11 21}]}
writeFile enter_white_25x25.gif [gifData $img $white]

# ---- keyboard icon 39 x 25: outline, three rows of keys and a space bar ----

set img [blank 39 25]
set keys {}
foreach {row y count x0} {0 7.5 8 7 1 11.5 7 9 } {
    for {set i 0} {$i < $count} {incr i} {
        set x [expr {$x0 + 3.6 * $i}]
        lappend keys "\[rrect %x %y $x $y [expr {$x + 2.4}] [expr {$y + 2.4}] 0.3\]"
    }
}
paint img $white "union \[line %x %y 3 4 36 4 1.6\] \[line %x %y 3 21 36 21 1.6\] \[line %x %y 3 4 3 21 1.6\] \[line %x %y 36 4 36 21 1.6\] [join $keys { }] \[rrect %x %y 11 16 28 18.2 0.5\]"
writeFile keyboardicon39x25.gif [gifData $img $white]

# ---- toggle switches 60 x 30 ----

foreach {name on} {toggle_switch_off.png 0 toggle_switch_on.png 1} {
    set img [blank 60 30]
    set track [expr {$on ? {0 139 69} : {170 170 170}}]
    paint img $track {rrect %x %y 2 4 58 26 11}
    set kx [expr {$on ? 43 : 17}]
    paint img {120 120 120} "ring %x %y $kx 15 11.5 1.5"
    paint img $white "expr {hypot(%x - $kx, %y - 15) - 11}"
    writeFile $name [pngData $img]
}

# ---- the logo: "Q-Rotan" in white on a blue badge, 320 x 100 ----

proc logoShape {x y} {
    set w 7
    # Q
    set d [ring $x $y 52 50 24 $w]
    set d [expr {min($d, [line $x $y 60 60 78 79 $w])}]
    # -
    set d [expr {min($d, [line $x $y 90 54 104 54 $w])}]
    # R
    set d [expr {min($d, [line $x $y 118 26 118 74 $w])}]
    set d [expr {min($d, [line $x $y 118 26 132 26 $w])}]
    set d [expr {min($d, [line $x $y 118 52 132 52 $w])}]
    set d [expr {min($d, [ring $x $y 132 39 13 $w -90 90])}]
    set d [expr {min($d, [line $x $y 130 53 147 74 $w])}]
    # o
    set d [expr {min($d, [ring $x $y 172 58 14 $w])}]
    # t
    set d [expr {min($d, [line $x $y 202 28 202 66 $w])}]
    set d [expr {min($d, [ring $x $y 212 66 10 $w 180 270])}]
    set d [expr {min($d, [line $x $y 192 44 216 44 $w])}]
    # a
    set d [expr {min($d, [ring $x $y 244 58 14 $w])}]
    set d [expr {min($d, [line $x $y 258 44 258 74 $w])}]
    # n
    set d [expr {min($d, [line $x $y 274 44 274 74 $w])}]
    set d [expr {min($d, [ring $x $y 287 56 13 $w 0 180])}]
    set d [expr {min($d, [line $x $y 300 56 300 74 $w])}]
    return $d
}

set img [blank 320 100]
paint img $darkBlue {rrect %x %y 0 0 320 100 18}
paint img $blue {rrect %x %y 5 5 315 95 14}
paint img $white {logoShape %x %y}
paint img $white {line %x %y 40 86 280 86 3}
writeFile QRotan.png [pngData $img]

# ---- window icon: a white Q on a blue rounded square ----

proc iconImage {size} {
    set s [expr {$size / 32.0}]
    set img [blank $size $size]
    paint img $::blue "rrect %x %y 0 0 $size $size [expr {6 * $s}]"
    paint img $::white "union \[ring %x %y [expr {16 * $s}] [expr {15 * $s}] [expr {9 * $s}] [expr {3.6 * $s}]\] \[line %x %y [expr {19 * $s}] [expr {19 * $s}] [expr {25 * $s}] [expr {26 * $s}] [expr {3.6 * $s}]\]"
    return $img
}

set pngs {}
foreach size {16 32 48} { lappend pngs [pngData [iconImage $size]] }
writeFile favicon.ico [icoData $pngs {16 32 48}]
writeFile favicon.png [pngData [iconImage 64]]
