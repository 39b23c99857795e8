;A Nodelist difference, day number 351 : 12345
;S Nodelist difference for the example zone, made up for QUILLMAR
D1
A1
,7,Quilt_Corner,Somewhere,Sysop,-Unpublished-,9600,CM,XA
