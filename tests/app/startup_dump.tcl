# Sourced by the start-up shim inside the running tool: writes a plain Tk script that builds the
# same main window (images, fonts, styles, variables, widgets with every option that differs
# from its default, canvas items, notebook tabs, geometry and bindings), to the file named by
# the environment variable ZEPHRIN_STARTUP_FAIR. wish runs that script as the fair anchor.

namespace eval ::startupDump {
    variable ttkCommand {
        TFrame ttk::frame TLabelframe ttk::labelframe TLabel ttk::label TButton ttk::button
        TEntry ttk::entry TCombobox ttk::combobox TCheckbutton ttk::checkbutton
        TRadiobutton ttk::radiobutton TNotebook ttk::notebook TProgressbar ttk::progressbar
        TSeparator ttk::separator TScrollbar ttk::scrollbar TSpinbox ttk::spinbox
        TScale ttk::scale TMenubutton ttk::menubutton Treeview ttk::treeview
    }
    variable tkCommand {
        Frame frame Toplevel toplevel Label label Button button Entry entry Canvas canvas
        Radiobutton radiobutton Checkbutton checkbutton Labelframe labelframe Scale scale
        Listbox listbox Text text Message message Scrollbar scrollbar Spinbox spinbox
        Menubutton menubutton Menu menu Panedwindow panedwindow
    }
}

proc ::startupDump::creator {w} {
    variable ttkCommand
    variable tkCommand
    set class [winfo class $w]
    if {[dict exists $ttkCommand $class]} { return [dict get $ttkCommand $class] }
    if {[dict exists $tkCommand $class]} { return [dict get $tkCommand $class] }
    # A frame or toplevel made with a class of its own.
    if {[catch {$w cget -container}] == 0} { return frame }
    error "no creation command known for $w ($class)"
}

# Options of a widget (or item, tab) whose value differs from the default.
proc ::startupDump::changed {configureList} {
    set out {}
    foreach c $configureList {
        if {[llength $c] != 5} continue
        lassign $c name - - default value
        if {$value ne $default} { lappend out $name $value }
    }
    return $out
}

proc ::startupDump::walk {w listVar} {
    upvar 1 $listVar all
    foreach c [winfo children $w] {
        if {[winfo toplevel $c] ne "."} continue
        lappend all $c
        walk $c all
    }
}

proc startupDump {} {
    set f [open $::env(ZEPHRIN_STARTUP_FAIR) w]
    fconfigure $f -encoding utf-8
    puts $f "# The main window of the tool, built by plain Tk (derived from its widget tree)."

    # Root window.
    puts $f [list wm title . [wm title .]]
    puts $f [list wm resizable . {*}[wm resizable .]]
    set root [::startupDump::changed [. configure]]
    foreach readOnly {-class -colormap -container -menu -screen -use -visual} { dict unset root $readOnly }
    puts $f [list . configure {*}$root]

    # Images the tool made (not Tk's own).
    foreach img [lsort -dictionary [image names]] {
        if {[string match ::tk::* $img]} continue
        puts $f [list image create [image type $img] $img {*}[::startupDump::changed [$img configure]]]
    }
    # Named fonts the tool made or changed.
    foreach font [font names] {
        puts $f [list catch [list font create $font]]
        puts $f [list font configure $font {*}[font configure $font]]
    }
    # Styles: those the widgets name, their classes, and the label and tab parts.
    puts $f [list ttk::style theme use [ttk::style theme use]]
    set all {}
    ::startupDump::walk . all
    set styles {.}
    foreach w $all {
        set class [winfo class $w]
        if {[string match T* $class] || $class eq "Treeview"} {
            lappend styles $class $class.Label $class.Tab
            catch { if {[$w cget -style] ne ""} { lappend styles [$w cget -style] } }
        }
    }
    foreach s [lsort -unique $styles] {
        set conf [ttk::style configure $s]
        if {[llength $conf]} { puts $f [list ttk::style configure $s {*}$conf] }
        set map [ttk::style map $s]
        if {[llength $map]} { puts $f [list ttk::style map $s {*}$map] }
    }
    # The tool's own commands, which widgets and bindings call (a validation accepts).
    foreach cmd [lsort [info commands ::zephrin_*]] { puts $f [list proc $cmd args {return 1}] }
    # Variables the widgets show, with what they hold.
    set vars {}
    foreach w $all {
        foreach opt {-textvariable -variable} {
            if {![catch {$w cget $opt} v] && $v ne ""} { lappend vars $v }
        }
    }
    foreach v [lsort -unique $vars] {
        if {[info exists ::$v] && ![array exists ::$v]} { puts $f [list set ::$v [set ::$v]] }
    }
    # Widgets, parents first, in creation order.
    foreach w $all {
        set opts [::startupDump::changed [$w configure]]
        puts $f [list [::startupDump::creator $w] $w {*}$opts]
        set class [winfo class $w]
        if {$class in {Entry TEntry Spinbox TSpinbox TCombobox}} {
            if {[catch {$w cget -textvariable} tv] || $tv eq ""} {
                set text [$w get]
                if {$text ne ""} {
                    set state [$w cget -state]
                    if {$state ne "normal"} { puts $f [list $w configure -state normal] }
                    puts $f [list $w insert 0 $text]
                    if {$state ne "normal"} { puts $f [list $w configure -state $state] }
                }
            }
        }
        if {$class eq "TProgressbar"} { puts $f [list $w configure -value [$w cget -value]] }
        if {[bindtags $w] ne [list $w $class [winfo toplevel $w] all]} {
            puts $f [list bindtags $w [bindtags $w]]
        }
        foreach seq [bind $w] { puts $f [list bind $w $seq [bind $w $seq]] }
    }
    # Canvas items and notebook tabs, once every widget stands.
    foreach w $all {
        switch -- [winfo class $w] {
            Canvas {
                foreach item [$w find all] {
                    set opts [::startupDump::changed [$w itemconfigure $item]]
                    puts $f [list $w create [$w type $item] {*}[$w coords $item] {*}$opts]
                }
            }
            TNotebook {
                foreach tab [$w tabs] { puts $f [list $w add $tab {*}[$w tab $tab]] }
                set current [$w select]
                if {$current ne ""} { puts $f [list $w select $current] }
            }
        }
    }
    # Geometry: grid and pack slaves in the order their masters list them, then the masters'
    # rows and columns.
    foreach m [linsert $all 0 .] {
        foreach s [lreverse [grid slaves $m]] { puts $f [list grid $s {*}[grid info $s]] }
        foreach s [pack slaves $m] { puts $f [list pack $s {*}[pack info $s]] }
        foreach s [place slaves $m] { puts $f [list place $s {*}[place info $s]] }
        lassign [grid size $m] cols rows
        for {set i 0} {$i < $cols} {incr i} {
            set c [grid columnconfigure $m $i]
            if {$c ne {-minsize 0 -pad 0 -uniform {} -weight 0}} { puts $f [list grid columnconfigure $m $i {*}$c] }
        }
        for {set i 0} {$i < $rows} {incr i} {
            set c [grid rowconfigure $m $i]
            if {$c ne {-minsize 0 -pad 0 -uniform {} -weight 0}} { puts $f [list grid rowconfigure $m $i {*}$c] }
        }
        if {![grid propagate $m]} { puts $f [list grid propagate $m 0] }
        if {![pack propagate $m]} { puts $f [list pack propagate $m 0] }
    }
    # Window icon: the photo the tool gives the window manager.
    foreach img [image names] {
        if {[string match *favicon* [catch {$img cget -file} file; set file]]} {
            puts $f [list wm iconphoto . $img]
            break
        }
    }
    close $f
}
